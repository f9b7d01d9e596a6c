#pragma once
// Server links: "vmxserver://" followed by an address and an optional query,
// as they come from the command line, from a second start of the program,
// from rich text or from the connect dialog. The caller removes the prefix.
//
//   address[:port][/...][?key=value&key=value...]
//   [IPv6 address][:port][?...]
//
// In values "\&" is a literal "&", "\\" a literal "\", and percent-encoded
// UTF-8 is decoded. Keys and the address are taken as they stand.

#include <QString>
#include <QtGlobal>

// The connection data a link can carry. The caller presets the fields; the
// parser writes the address and the port always and every other field only
// when the link names it with a value, so the presets survive for absent
// parameters and for parameters left empty ("password=").
struct ServerLinkFields {
    QString address;
    quint16 port = 9987;
    QString nickname;
    QString serverPassword;
    QString defaultChannel;
    QString defaultChannelPassword;
    QString privilegeKey;
    quint64 defaultChannelId = 0;
    QString serverUniqueIdentifier;
};

namespace serverlink {

// The port a link gets when it names none or names one that is no number.
inline constexpr quint16 kDefaultPort = 9987;

// Splits the text after "vmxserver://" into `fields`. Returns the value of
// "addbookmark" (empty when absent). The server unique identifier is read
// only when `readServerUid` is set. A link whose port lies above 65535 is
// refused: the address comes back empty (the caller drops links without an
// address) and `error`, when given, receives the reason.
// Logs "vmxserver: " and the link at INFO without the values of "password",
// "channelpassword" and "token".
QString parseServerLink(const QString& link, ServerLinkFields& fields, bool readServerUid = false,
                        QString* error = nullptr);

// Sets `port` to 9987, then splits "host:port" or "[v6 address]:port" in
// `address`. An address that is a bare IPv6 literal stays whole. Returns
// false (address emptied, `error` set) for a port above 65535 or a bracket
// that is never closed.
bool splitHostPort(QString& address, quint16& port, QString* error = nullptr);

// Decodes one query value: percent-decoding of its UTF-8 bytes, then "\&"
// becomes "&" and after that "\\" becomes "\".
QString unescapeLinkValue(const QString& value);

// The link as it may be logged: every value of "password",
// "channelpassword" and "token" is left out (the key and "=" stay).
QString redactedServerLink(const QString& link);

// The link as it may be stored outside the secrets file: every
// "password", "channelpassword" and "token" piece is taken out whole (key,
// "=" and value), and a query left empty loses its "?". The other pieces
// stay exactly as written.
QString linkWithoutSecrets(const QString& link);

}  // namespace serverlink
