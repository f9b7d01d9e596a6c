#pragma once
// The interface's way to the address lookup: owns the one VMDNSClient,
// turns a lookup with a receiver's slot into a lookup with a callback, and
// carries the result to the receiver's thread through a short-lived
// connector object (see vmdnsconnector.h).

#include "vmdnsclient.h"
#include "vmdnsconnector.h"

#include <QObject>
#include <QString>

#include <string>

class VMDNSWrapper {
public:
    using VMDNSConnector = ::VMDNSConnector;

    // `slot` is a slot signature as SLOT() makes it, taking
    // (QString,int,QString,bool,uint).
    static void lookup(const QString& host, int port, bool shortWait, QObject* receiver, const char* slot);
    static void lookupDnsOnly(const QString& host, QObject* receiver, const char* slot);
    static VMDNSConnector* createConnector(QObject* receiver, const char* slot);
    static void deliverResult(VMDNSConnector* connector, const std::string& address, int port,
                              const std::string& name, bool viaVmdns, unsigned status);
    // Frees the finished lookups and connectors (the main window's timer).
    static void cleanup();
    // Ends the client: none of its lookups calls back afterwards. A later
    // lookup makes a new client.
    static void destroy();

    // Tests: options for the clients made from now on.
    static void setClientOptionsForTesting(const VMDNSClient::Options& options);
    // Connectors alive (made and not yet deleted).
    static int liveConnectors();
};
