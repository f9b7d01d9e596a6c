#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets that read a small op script
(packet handler receive path and handshake, voice receive path, command
text) and of those that read server text, files or drag data (file-transfer
answers, server-list cache, permission cache, contact records, dropped
clients, file links). Every seed is built here from the datagram and text
layouts; run it again after changing a harness's input format:

    python3 tests/fuzz/seeds/make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def u16(v):
    return struct.pack('>H', v & 0xFFFF)


def u32(v):
    return struct.pack('>I', v & 0xFFFFFFFF)


# ---------------------------------------------------------------- receive path
# Set-up byte: bit 0 client id set (id = high nibble), bit 1 voice trailing
# byte allowed, bit 2 compression allowed. Ops: 0 raw datagram, 1 derived
# key, 2 fixed key, 3 plain tag, 4 plain with a bad tag (each: type byte,
# packet id, generation, u16 length, payload), 5 tick, 6 compressed command,
# 7 fragmented command, 8 a command of the client's own.
RAW, DERIVED, FIXED, PLAIN, BADTAG, TICK, COMPRESSED, FRAGMENTS, CLIENT = range(9)
COMMAND, COMMAND_LOW, PING, PONG, ACK, ACK_LOW, INIT1 = 2, 3, 4, 5, 6, 7, 8
UNENCRYPTED, COMPRESS_FLAG, NEWPROTO, FRAGMENT = 0x80, 0x40, 0x20, 0x10
LOGGED_IN = 0x51  # client id 5


def sealed(op, type_byte, pid, payload, gen=0):
    return bytes([op, type_byte]) + u16(pid) + bytes([gen]) + u16(len(payload)) + payload


def tick(steps):
    return bytes([TICK, steps])


def client_command(text):
    return bytes([CLIENT]) + u16(len(text) - 2) + text


R = 'fuzz_packethandler_receive'
write(R, 'commands_in_order', bytes([LOGGED_IN]) +
      sealed(DERIVED, COMMAND, 1, b'notifyclientmoved ctid=2 reasonid=0 clid=5') +
      sealed(DERIVED, COMMAND, 2, b'notifyclientupdated clid=5 client_away=1'))
write(R, 'commands_out_of_order', bytes([LOGGED_IN]) +
      sealed(DERIVED, COMMAND, 3, b'third') + sealed(DERIVED, COMMAND, 1, b'first') +
      sealed(DERIVED, COMMAND, 2, b'second') + sealed(DERIVED, COMMAND, 2, b'second again'))
write(R, 'low_commands', bytes([LOGGED_IN]) +
      sealed(DERIVED, COMMAND_LOW, 0, b'notifytextmessage targetmode=3 msg=hi') +
      sealed(DERIVED, COMMAND_LOW, 1, b'notifytextmessage targetmode=3 msg=again'))
write(R, 'first_command_fixed_key', bytes([0x00]) +
      sealed(FIXED, COMMAND, 0, b'initivexpand alpha=AAAAAAAAAAAAAA== beta=AAAAAAAAAAAAAA== omega=x'))
write(R, 'acks', bytes([LOGGED_IN]) + client_command(b'clientupdate client_away=1') +
      client_command(b'clientupdate client_away=0') +
      sealed(DERIVED, ACK, 0, u16(1)) + sealed(DERIVED, ACK, 1, u16(2)) +
      sealed(DERIVED, ACK_LOW, 0, u16(0)) + tick(30))
write(R, 'ping_pong', bytes([LOGGED_IN]) + tick(25) +
      sealed(PLAIN, PONG | UNENCRYPTED, 0, u16(1)) +
      sealed(PLAIN, PING | UNENCRYPTED, 0, b'') + sealed(BADTAG, PING | UNENCRYPTED, 1, b'') +
      sealed(PLAIN, PONG | UNENCRYPTED, 1, u16(2)))
write(R, 'voice_plain_and_sealed', bytes([LOGGED_IN | 0x02]) +
      sealed(PLAIN, 0x00 | UNENCRYPTED, 1, u16(1) + u16(7) + bytes([4]) + bytes(range(40))) +
      sealed(DERIVED, 0x00, 2, u16(2) + u16(7) + bytes([4]) + bytes(range(40))) +
      sealed(PLAIN, 0x01 | UNENCRYPTED, 1, u16(1) + u16(8) + bytes([5]) + bytes(range(60))) +
      sealed(PLAIN, 0x00 | UNENCRYPTED | COMPRESS_FLAG, 3, u16(3) + u16(7) + bytes([4]) + bytes(20) + bytes([30])))
write(R, 'generations', bytes([LOGGED_IN]) +
      sealed(DERIVED, COMMAND, 0xFFFF, b'end of generation 0') +
      sealed(DERIVED, COMMAND, 0x0000, b'start of generation 1', gen=1) +
      sealed(DERIVED, 0x00, 0x8000, u16(0) + u16(7) + bytes([4, 1, 2, 3]), gen=1))
write(R, 'compressed', bytes([LOGGED_IN | 0x04]) +
      bytes([COMPRESSED, 0, 0]) + u16(300) + b'notifyclientupdated clid=5 client_description=' + b'ab' * 127)
write(R, 'fragments', bytes([LOGGED_IN | 0x04]) +
      bytes([FRAGMENTS, 0x04]) + u16(1500) + (b'channellist cid=1 cpid=0 channel_name=Lobby' + b'|cid=2' * 240)[:1500] +
      bytes([0]) +
      bytes([FRAGMENTS, 0x0A]) + u16(1200) + (b'clientlist' + b'|clid=1 client_nickname=a' * 60)[:1200] + bytes([2]))
write(R, 'handshake_still_running', bytes([0x00]) +
      sealed(FIXED, COMMAND, 0, b'initivexpand alpha=a beta=b omega=c') + tick(100) + tick(100) +
      bytes([RAW]) + u16(12) + b'VMXINIT1\x00\x07\x08\x01')

# ---------------------------------------------------------------- handshake
# First byte: init command length / 2. Ops: 0 raw datagram, 1 step 1 with a
# cookie, 2 puzzle (shape: bit 0 step 5, bit 1 odd modulus, bit 2 top bit,
# bit 3 level 0x80000000, bit 4 short server data, bit 6 error flag; then x
# and n, a level byte (times 3)), 3 error report, 4 tick, 5 the server's
# first command has arrived.
H = 'fuzz_packethandler_handshake'
HRAW, COOKIE, PUZZLE, ERROR, HTICK, FIRST = range(6)
x = bytes(60) + u32(3)
n = bytes([0x80]) + bytes(62) + bytes([0x01])


def cookie(data=bytes(range(0xA0, 0xB4))):
    return bytes([COOKIE, len(data)]) + data


def puzzle(shape, level_byte, server=bytes(range(100))):
    return bytes([PUZZLE, shape]) + x + n + bytes([level_byte & 0xFF]) + server


write(H, 'whole_handshake', bytes([30]) + cookie() + puzzle(0x06, 2) + puzzle(0x07, 3) + bytes([FIRST]))
write(H, 'steps_out_of_order', bytes([30]) + puzzle(0x06, 2) + cookie() + cookie() + puzzle(0x07, 1) +
      puzzle(0x06, 2) + puzzle(0x07, 2) + puzzle(0x07, 4))
write(H, 'error_reports', bytes([10]) + bytes([ERROR, 1, 4]) + u32(0x0405))
write(H, 'error_after_puzzle', bytes([10]) + cookie() + puzzle(0x06, 5) + bytes([ERROR, 5, 4]) + u32(0x020A))
write(H, 'silent_server', bytes([10]) + bytes([HTICK, 200]) * 8)
write(H, 'answer_of_exactly_500_bytes', bytes([93]) + cookie() + puzzle(0x06, 1))
write(H, 'answer_too_large', bytes([94]) + cookie() + puzzle(0x06, 1))
write(H, 'hostile_puzzles', bytes([10]) + cookie() + puzzle(0x00, 1) + puzzle(0x0E, 0) + puzzle(0x06, 0x80) +
      puzzle(0x16, 1, bytes(10)))
write(H, 'short_cookie', bytes([10]) + cookie(b'\x01\x02') + bytes([HRAW]) + u16(11) + b'VMXINIT1\x00\x07\x08')

# ---------------------------------------------------------------- voice
# Set-up byte: bit 0 low rate, bit 1 Speex enhancer, bit 2 whispers allowed
# from client 8. Ops (low two bits): 0 voice, 1 whisper (bits 2-3 pick the
# talker: 7, 8, own 5, unknown 99; then flags, codec, u16 length, the rest
# of the packet: [count byte], data, [trailing byte]), 2 pull sound, 3 a
# change of who may be heard.
V = 'fuzz_voice_receive'
VOICE, WHISPER, PULL, STATE = range(4)


def voice(op, codec, rest, flags=0, talker=0):
    return bytes([op | (talker << 2), flags, codec]) + u16(len(rest)) + rest


frame = bytes((i * 37 + 11) & 0xFF for i in range(60))
for codec, name in [(0, 'speex_narrow'), (1, 'speex_wide'), (2, 'speex_ultra'), (4, 'opus_voice'),
                    (5, 'opus_music')]:
    stream = b''.join(voice(VOICE, codec, frame[i:] + frame[:i]) for i in range(0, 40, 8))
    write(V, name, bytes([0x04]) + stream + bytes([PULL, 8]) + voice(VOICE, codec, b'') + bytes([PULL, 8]))
write(V, 'codec3_with_marker', bytes([0x00]) + voice(VOICE, 3, bytes([0x09]) + frame, flags=FRAGMENT) * 3 +
      bytes([PULL, 6]))
write(V, 'codec3_without_marker', bytes([0x00]) + voice(VOICE, 3, frame) + bytes([PULL, 3]))
write(V, 'trailing_byte', bytes([0x00]) + voice(VOICE, 4, frame + bytes([30]), flags=COMPRESS_FLAG) * 2 +
      bytes([PULL, 4]))
write(V, 'whispers', bytes([0x04]) + voice(WHISPER, 4, frame, talker=1) + voice(WHISPER, 4, frame, talker=0) +
      bytes([PULL, 4]) + bytes([STATE, 2]) + voice(WHISPER, 5, frame, talker=1) + bytes([PULL, 4]))
write(V, 'codec_change_and_state', bytes([0x01]) + voice(VOICE, 4, frame) + voice(VOICE, 0, frame) +
      bytes([PULL, 2, STATE, 0]) + voice(VOICE, 4, frame) + bytes([STATE, 4]) + voice(VOICE, 4, frame) +
      bytes([PULL, 8]))

# ---------------------------------------------------------------- command text
# First byte even: a builder script (records, then per record the count of
# parameters and per parameter key length, key letters, kind, value); odd:
# the rest is raw server text.
C = 'fuzz_commandtext'


def param(key_letters, kind, value=b''):
    out = bytes([len(key_letters) - 1]) + bytes(key_letters) + bytes([kind])
    if kind == 0:
        out += bytes([len(value)]) + value
    else:
        out += value
    return out


write(C, 'built_records', bytes([0x00, 2, 3]) +
      param([2, 8, 3], 0, b'Lobby Room|with\\slashes/and\tspaces') + param([2, 8, 4], 2, u16(65535)) +
      param([5, 5], 5, struct.pack('>f', -1.25)) + bytes([1]) + param([2, 3], 4, u32(0x80000000) + u32(1)) +
      param([25], 1))
write(C, 'built_numbers', bytes([0x00, 0, 5]) + param([0], 3, u32(0xFFFFFFFF)) + param([1], 3, u32(0x7FFFFFFF)) +
      param([2], 4, u32(0xFFFFFFFF) * 2) + param([3], 5, struct.pack('>f', 3.0e29)) + param([0], 1))
write(C, 'raw_channellist', b'\x01channellist cid=1 cpid=0 channel_name=Lobby\\sRoom channel_order=0 '
      b'channel_flag_default=1 channel_codec=4 channel_codec_quality=6|cid=2 cpid=1 channel_name=Sub\\p\\/x '
      b'channel_maxclients=-1 channel_needed_talk_power=5')
write(C, 'raw_initserver', b'\x01initserver virtualserver_name=Loopback\\sServer virtualserver_max_clients=32 '
      b'virtualserver_hostbanner_gfx_interval=0 virtualserver_priority_speaker_dimm_modificator=-18.0000 '
      b'virtualserver_created=1500000000 aclid=5 pv=6')
write(C, 'raw_client', b'\x01notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=Me '
      b'client_away=1 client_away_message=brb client_volume_modificator=-3.5 client_talk_power=75 '
      b'client_unique_identifier=abc\\/def= client_badges=overwolf=0')
write(C, 'raw_connectioninfo', b'\x01notifyconnectioninfo clid=5 connection_ping=12.5000 '
      b'connection_ping_deviation=0.25 connection_packetloss_total=0.0100 connection_client_ip=127.0.0.1 '
      b'connection_client_port=40000 connection_idle_time=12')
write(C, 'raw_broken', b'\x01cmd a= =b |  | x=\\ y=\\q z==1 ' + b'k=' + b'9' * 40)

# ---------------------------------------------------------------- file transfer answers
F = 'fuzz_filetransfer_answers'
write(F, 'start_download', 'notifystartdownload clientftfid=1 serverftfid=3 ftkey=abcdef port=30033 size=1024\n'
      'notifystatusfiletransfer clientftfid=1 status=2065 msg=file\\stransfer\\scomplete size=1024\n')
write(F, 'start_upload', 'notifystartupload clientftfid=2 serverftfid=4 ftkey=k port=30033 seekpos=0 '
      'ip=127.0.0.1,10.0.0.1\nnotifystartupload clientftfid=2 serverftfid=4 ftkey=k port=30033 seekpos=99999\n')
write(F, 'unknown_transfers', 'notifystartdownload clientftfid=77 serverftfid=1 ftkey=x port=1 size=1\n'
      'notifystatusfiletransfer clientftfid=77 status=2054 msg=gone size=0\n'
      'notifystartupload clientftfid=0 serverftfid=0 ftkey= port=0 seekpos=0\n')
write(F, 'file_list', 'notifyfilelist cid=1 path=\\/ return_code=1 name=a.txt size=3 datetime=1 type=1'
      '|name=sub size=0 datetime=1 type=0|name=movie.mkv size=9999 datetime=2 type=1 incompletesize=10\n'
      'notifyfilelistfinished cid=1 path=\\/\n')
write(F, 'file_list_hostile_names', 'notifyfilelist cid=1 path=\\/.. name=..\\/..\\/etc\\/passwd size=1 '
      'datetime=1 type=1|name=\\/etc\\/shadow size=1 datetime=1 type=1|name=.. size=1 datetime=1 type=1'
      '|name=a\\/..\\/..\\/b size=1 datetime=1 type=1|name=C:\\\\x size=1 datetime=1 type=1\n'
      'notifyfileinfo cid=1 name=\\/sub\\/..\\/..\\/x size=1 datetime=2\n')

# ---------------------------------------------------------------- server-list cache
S = 'fuzz_serverlist_cache'
example = 's0=77\nr10=5 North\nr11=5 South\nc100=10 Harbour Town\nR5=10,11\nC10=100\n'
write(S, 'example', example)
write(S, 'example_crlf', example.replace('\n', '\r\n'))
write(S, 'negative_ids', 's0=-5\nr-1=-2 Minus One\nc-3=-1 Below\nR-2=-1\nC-1=-3\n')
write(S, 'bad_lines', 's0=0\ns1=9\nrX=1 a\nr1=1\nr2 1 b\nR1=1,,2\nC1=\nx5=5\n\n=\ns0=12\nr3=1   spaced name  \n')
write(S, 'no_stamp', 'r10=5 North\nR5=10\n')

# ---------------------------------------------------------------- findings kept as seeds
# A listed file named ".." once became a download of the folder above the
# download folder.
write(F, 'regression_dotdot_name', 'notifyfilelist cid=1 path=\\/ name=.. size=1 datetime=1 type=1\n')

# ---------------------------------------------------------------- permission cache file
P = 'fuzz_permissions_cache'


def qtext(s):
    raw = s.encode('utf-16-be')
    return u32(len(raw)) + raw


def perm_file(key, entries, ends, host, port):
    b = qtext(key) + u32(len(entries))
    for i, n in sorted(entries):
        b += u32(i) + qtext(n)
    b += u32(len(entries))
    for i, n in sorted(entries, key=lambda e: e[1]):
        b += qtext(n) + u32(i)
    if ends is not None:
        b += u32(len(ends)) + b''.join(u32(e) for e in ends)
    return b + qtext(host) + u16(port)


write(P, 'numbered_form', perm_file('1352201071', [(0x1101, 'b_serverinstance_help_view'),
                                                   (0x3301, 'b_channel_modify_name'),
                                                   (0x5301, 'i_client_talk_power')], None, 'voice.example', 9987))
write(P, 'grouped_form', perm_file('1352201072', [(1, 'b_channel_modify_name'), (2, 'b_serverinstance_help_view'),
                                                  (3, 'i_client_talk_power')], [1, 2, 3], 'voice.example', 9987))

# ---------------------------------------------------------------- stored contact records
# One "Key=value" line per field, in the order the writer puts them; the
# reader takes the first of a repeated key and skips a record without a
# nickname.
C = 'fuzz_contact_records'


def contact(fields):
    return '\n'.join(k + '=' + v for k, v in fields)


write(C, 'friend_as_written', contact([
    ('Nickname', 'Alice'), ('Friend', '0'), ('Automute', 'false'), ('IgnorePublicMessages', 'false'),
    ('IgnorePrivateMessages', 'false'), ('IgnorePokes', 'false'), ('IgnoreAvatar', 'false'),
    ('IgnoreAwayMessage', 'false'), ('NickShowType', '0'), ('HaveVolumeModifier', 'false'),
    ('VolumeModifier', '0'), ('WhisperAllow', 'true'), ('PhoneticNickname', ''), ('LastSeen', ''),
    ('LastSeenServerName', ''), ('LastSeenServerAddress', ''),
    ('IDS', 'Kq3b9Zx0yAvL2mP8sT4uW6eR1oI=')]))
write(C, 'blocked_seen_with_volume', contact([
    ('Nickname', 'Mallory'), ('Friend', '1'), ('Automute', 'true'), ('IgnorePublicMessages', 'true'),
    ('IgnorePrivateMessages', 'true'), ('IgnorePokes', 'true'), ('IgnoreAvatar', 'true'),
    ('IgnoreAwayMessage', 'true'), ('NickShowType', '2'), ('HaveVolumeModifier', 'true'),
    ('VolumeModifier', '-12.5'), ('WhisperAllow', 'false'), ('PhoneticNickname', 'Mal-or-ee'),
    ('LastSeen', '2026-03-14T15:09:26'), ('LastSeenServerName', 'Example Voice'),
    ('LastSeenServerAddress', 'voice.example.com:9987'), ('IDS', 'Zx9b3Kq0yAvL2mP8sT4uW6eR1oI=')]))
write(C, 'nickname_only', contact([('Nickname', 'Bob')]))
write(C, 'neutral_custom_name_unicode', contact([
    ('Nickname', '\u00c9lo\u00efse \u6771\u4eac'), ('Friend', '2'), ('NickShowType', '1'),
    ('PhoneticNickname', 'Eloise'), ('HaveVolumeModifier', '1'), ('VolumeModifier', '6'),
    ('WhisperAllow', '0')]) + '\n')

# ---------------------------------------------------------------- dropped clients
# Records one after another in the Qt 4.8 data stream: the 64-bit id, the
# name and the unique identifier (a null text is length 0xFFFFFFFF).
D = 'fuzz_contact_drop'


def qnull():
    return u32(0xFFFFFFFF)


def client_record(cid, name, uid):
    return struct.pack('>q', cid) + qtext(name) + (qnull() if uid is None else qtext(uid))


write(D, 'one_contact', client_record(5, 'Alice', 'Kq3b9Zx0yAvL2mP8sT4uW6eR1oI='))
write(D, 'three_clients', client_record(5, 'Alice', 'Kq3b9Zx0yAvL2mP8sT4uW6eR1oI=') +
      client_record(17, 'Bob', 'Zx9b3Kq0yAvL2mP8sT4uW6eR1oI=') +
      client_record(65535, '\u00c9lo\u00efse', 'aB3dE5gH7jK9mN1pQ3sT5vX7zA='))
write(D, 'contact_without_client_id', client_record(0, 'Carol', 'cC3dE5gH7jK9mN1pQ3sT5vX7zA='))
write(D, 'item_without_identifier', client_record(2, 'Lobby', None) + client_record(3, '', ''))

# ---------------------------------------------------------------- file links
# A link: host, "?", then port, serverUID, channel, path, filename, isDir,
# size and fileDateTime as "key=value" joined by "&" ("&", "<", ">" and '"'
# of path and name escaped). A drag of links ("vmx/files") is one Qt 4.8
# stream text per link.
L = 'fuzz_filelink'


def escape_html(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('"', '&quot;')


def file_link(host, port, uid, channel, path, name, is_dir, size, stamp):
    return (host + '?port=' + str(port) + '&serverUID=' + uid + '&channel=' + str(channel) + '&path=' +
            escape_html(path) + '&filename=' + escape_html(name) + '&isDir=' + ('1' if is_dir else '0') +
            '&size=' + str(size) + '&fileDateTime=' + str(stamp))


FILE_LINK = file_link('voice.example.com', 9987, 'Kq3b9Zx0yAvL2mP8sT4uW6eR1oI=', 3, '/docs',
                      'notes & plans <v2>.txt', False, 1234, 1700000000)
FOLDER_LINK = file_link('10.0.0.7', 10011, 'Zx9b3Kq0yAvL2mP8sT4uW6eR1oI=', 12, '/', 'Pictures', True, 0,
                        1699999999)
write(L, 'file_link', FILE_LINK)
write(L, 'folder_link_with_password', FOLDER_LINK + '&serverpassword=s3cret')
write(L, 'two_links_dragged', qtext(FILE_LINK) + qtext(FOLDER_LINK))
write(L, 'one_link_dragged_unicode', qtext(file_link('voice.example.com', 9987, 'Kq3b9Zx0yAvL2mP8sT4uW6eR1oI=',
                                                     4, '/M\u00fcsik/\u6771\u4eac', 'caf\u00e9 "live".ogg', False,
                                                     5242880, 1700000123)))
