#ifndef VMXCLIENT_TYPES_H
#define VMXCLIENT_TYPES_H
/* Plain C types shared by the client library and its callers. Numbers are
 * part of the library's interface: never renumber an enumerator. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t anyID;
typedef uint64_t uint64;

/* State of one server connection, reported by onConnectStatusChangeEvent. */
enum ConnectStatus {
    STATUS_DISCONNECTED = 0,            /* no connection */
    STATUS_CONNECTING = 1,              /* start requested, login under way */
    STATUS_CONNECTED = 2,               /* the server accepted the login */
    STATUS_CONNECTION_ESTABLISHING = 3, /* the channel list is arriving */
    STATUS_CONNECTION_ESTABLISHED = 4   /* the channel list is complete */
};

/* Visibility passed with every client move event. */
enum Visibility {
    ENTER_VISIBILITY = 0,  /* the client comes into view */
    RETAIN_VISIBILITY = 1, /* it moves within view */
    LEAVE_VISIBILITY = 2   /* it leaves view */
};

/* Reason ids ("reasonid") of client moves and channel edits. */
enum ReasonIdentifier {
    REASON_NONE = 0,                 /* own move */
    REASON_MOVED = 1,                /* moved by another client */
    REASON_SUBSCRIPTION = 2,         /* channel subscription */
    REASON_LOST_CONNECTION = 3,      /* time-out */
    REASON_KICK_CHANNEL = 4,         /* kicked from the channel */
    REASON_KICK_SERVER = 5,          /* kicked from the server */
    REASON_KICK_SERVER_BAN = 6,      /* banned */
    REASON_SERVERSTOP = 7,
    REASON_CLIENTDISCONNECT = 8,     /* left the server */
    REASON_CHANNELUPDATE = 9,
    REASON_CHANNELEDIT = 10,
    REASON_CLIENTDISCONNECT_SERVER_SHUTDOWN = 11 /* server stopped */
};

/* Talk status of onTalkStatusChangeEvent; 2 only for the own client. */
enum TalkStatus {
    STATUS_NOT_TALKING = 0,
    STATUS_TALKING = 1,
    STATUS_TALKING_WHILE_MUTED = 2
};

/* Target of the own voice. */
enum TalkTarget {
    TALK_NORMAL = 0,
    WHISPER_LIST = 1,
    WHISPER_GROUP = 2
};

/* The codec ids and log levels below share their enumerator names with the
 * library's own C++ enums (same numbers); C++ code inside the library gets
 * those, so the C forms are only declared for C, or for C++ callers outside
 * the library that define VMXCLIENT_PUBLIC_ENUMS. */
#if !defined(__cplusplus) || defined(VMXCLIENT_PUBLIC_ENUMS)

/* Voice codecs (channel_codec). */
enum CodecType {
    CODEC_SPEEX_NARROWBAND = 0,
    CODEC_SPEEX_WIDEBAND = 1,
    CODEC_SPEEX_ULTRAWIDEBAND = 2,
    CODEC_CELT_MONO = 3,
    CODEC_OPUS_VOICE = 4,
    CODEC_OPUS_MUSIC = 5
};

/* Target modes of text messages. */
enum TextMessageTargetMode {
    TextMessageTarget_CLIENT = 1,
    TextMessageTarget_CHANNEL = 2,
    TextMessageTarget_SERVER = 3
};

/* Levels of log lines (same numbers as the library's logging). */
enum LogLevel {
    LogLevel_CRITICAL = 0,
    LogLevel_ERROR = 1,
    LogLevel_WARNING = 2,
    LogLevel_DEBUG = 3,
    LogLevel_INFO = 4,
    LogLevel_DEVEL = 5
};

#endif /* C or VMXCLIENT_PUBLIC_ENUMS */

/* Bits of the log types handed to the library's initialisation. */
enum LogTypes {
    LogType_NONE = 0x0000,
    LogType_FILE = 0x0001,
    LogType_CONSOLE = 0x0002,
    LogType_USERLOGGING = 0x0004
};

/* A position or direction in 3D space. */
typedef struct VmxVector {
    float x;
    float y;
    float z;
} VmxVector;

#ifdef __cplusplus
}
#endif

/* Property numbers for the variable functions. */
#include "vmxclient_properties.h"

#endif /* VMXCLIENT_TYPES_H */
