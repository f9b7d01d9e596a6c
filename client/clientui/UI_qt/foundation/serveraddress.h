#pragma once
// The one reading of a typed server address that the connect dialog, the
// bookmark manager's address field and server links share, and the one way
// of writing a host and port back as text.
//
//   [address]          an address in brackets, no port
//   [address]:port     an address in brackets and a port
//   2001:db8::1        a bare IPv6 address: the whole text is the host; its
//                      colons belong to the address, so it carries no port
//   host:port          anything else: split at ":"; with exactly two parts
//                      the second one is the port text
//
// Ports are only split off here; reading their digits stays with each
// caller, because each one refuses or keeps a bad number in its own way.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace serveraddress {

// The port of a server address that names none.
inline constexpr quint16 kDefaultPort = 9987;

struct Split {
    QString host;
    QString portText;            // the text after the port's ":"; empty when none
    bool hasPort = false;        // a ":" for the port was there (its text may be empty)
    bool bracketed = false;      // the host came in brackets
    // Begins with "[" but has no "]": the text is split by the colon rule.
    bool unclosedBracket = false;
    // For text that is neither bracketed nor a bare IPv6 address: the text
    // split at every ":", empty parts kept (one part when it holds no ":").
    // Callers whose own rule for more than two parts differs read them here.
    QStringList parts;
};

// True when `text` as it stands reads as an IPv6 address (QHostAddress).
bool isIpv6Literal(const QString& text);

// Splits `text` by the rules above. The text is taken as it stands; callers
// trim it and drop a scheme first.
Split split(const QString& text);

// The host with the port, for showing and for links: an IPv6 literal goes
// in brackets when a port follows it, since its own colons would otherwise
// swallow the port. The port is left out when it is the default one; a
// host that already holds a ":" and is no IPv6 literal is returned as it
// stands (it cannot be told apart from a host with a port).
QString join(const QString& host, quint32 port);

}  // namespace serveraddress
