/* A plain C program that drives the client library through its public
 * header only: two connections to a local test server, the model read back
 * through the getters, a move, a channel message from one to the other, a
 * nickname change by staged edit, and an orderly shutdown.
 *
 * Usage: clientlib_c_session <path of the loopback server program>
 * Prints "N passed, N failed" and exits non-zero on any failure. */

#define _POSIX_C_SOURCE 200809L

#include <vmxclient/vmxclient.h>

#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Capacity of each handler's letter log. Letters beyond the 256th are dropped by record, while the
   other fields of the slot go on being updated. */
#define MAX_EVENTS 256
/* Counts the 10 ms sleeps of a wait and not the time spent between them: 30000 / 10 gives up to
   3000 polls before a wait gives up. */
#define WAIT_LIMIT_MS 30000

static int g_passed = 0;
static int g_failed = 0;

/* Evaluates the condition once, so calls with side effects can stand in it, and a failure is
   counted without ending the run. The counters have no lock: use this from main only, not from the
   callbacks. The do/while wrapper makes it one statement, so it also fits an unbraced if. */
#define CHECK(cond, what)                                                   \
    do {                                                                    \
        if (cond) {                                                         \
            ++g_passed;                                                     \
        } else {                                                            \
            ++g_failed;                                                     \
            fprintf(stderr, "FAILED at line %d: %s\n", __LINE__, (what));   \
        }                                                                   \
    } while (0)

/* Events per handler as one letter each, in arrival order:
 * '0'..'4' status, 'P' protocol version, 'C' new channel, 'M' client move,
 * 'S' client into view by subscription,
 * 'T' text message, 'U' client update. */
struct HandlerEvents {
    /* Stays 0 until main stores the id the library gave out; eventsOf finds the slot by it. */
    uint64 id;
    /* One byte more than MAX_EVENTS, so the terminator still fits when the log is full. */
    char order[MAX_EVENTS + 1];
    int count;
    /* Starts at 0 through static initialisation, the same value as a reported disconnect. A
       predicate that must tell the two apart has to look at count as well. */
    int lastStatus;
    unsigned int lastStatusError;
    /* Only the latest move is kept, together with movedTo. A test has to wait for one move before
       it causes the next, or the first may be overwritten unseen. */
    anyID movedClient;
    uint64 movedTo;
    int textMessages;
    anyID textFrom;
    anyID textMode;
    char textBody[128];
    anyID updatedClient;
};

/* Guards g_events, which the callbacks write and main reads. It is not recursive, and main makes
   no library call while holding it; keep it so, since a library call that waited for a callback
   would then never return. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
/* Slot i belongs to handlers[i] in main, so the waits take this index and the callbacks search by
   library id. */
static struct HandlerEvents g_events[2];

/* Call with g_lock held, and use the returned slot only while it is held. Gives NULL for an id
   that no slot carries. */
static struct HandlerEvents* eventsOf(uint64 id) {
    int i;
    for (i = 0; i < 2; ++i) {
        if (g_events[i].id == id) return &g_events[i];
    }
    return NULL;
}

/* Takes NULL so that callbacks can pass the result of eventsOf straight on. The string is
   terminated after each letter and can be read at any time under the lock: with "12" and count 2,
   'P' gives "12P" and count 3. */
static void record(struct HandlerEvents* e, char what) {
    if (e && e->count < MAX_EVENTS) {
        e->order[e->count++] = what;
        e->order[e->count] = '\0';
    }
}

/* Letter, status and error change under one lock, so a wait that sees the new status also finds
   the error that came with it. */
static void onConnectStatusChange(uint64 id, int status, unsigned int error) {
    struct HandlerEvents* e;
    pthread_mutex_lock(&g_lock);
    e = eventsOf(id);
    if (e) {
        /* Turns the status into its digit, for example 3 into '3'; this holds for one-digit
           statuses only. */
        record(e, (char)('0' + status));
        e->lastStatus = status;
        e->lastStatusError = error;
    }
    pthread_mutex_unlock(&g_lock);
}

static void onServerProtocolVersion(uint64 id, int version) {
    (void)version;
    pthread_mutex_lock(&g_lock);
    record(eventsOf(id), 'P');
    pthread_mutex_unlock(&g_lock);
}

static void onNewChannel(uint64 id, uint64 channelID, uint64 parentID) {
    (void)channelID;
    (void)parentID;
    pthread_mutex_lock(&g_lock);
    record(eventsOf(id), 'C');
    pthread_mutex_unlock(&g_lock);
}

/* What the server shows at login, the own client included, comes into view
 * through the subscriptions. */
static void onClientMoveSubscription(uint64 id, anyID clientID, uint64 oldChannelID, uint64 newChannelID,
                                     int visibility) {
    (void)clientID;
    (void)oldChannelID;
    (void)newChannelID;
    (void)visibility;
    pthread_mutex_lock(&g_lock);
    record(eventsOf(id), 'S');
    pthread_mutex_unlock(&g_lock);
}

/* The slot is that of the connection that was told, while movedClient is whoever moved, so one
   connection can watch the other's client. */
static void onClientMove(uint64 id, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                         const char* message) {
    struct HandlerEvents* e;
    (void)oldChannelID;
    (void)visibility;
    (void)message;
    pthread_mutex_lock(&g_lock);
    e = eventsOf(id);
    record(e, 'M');
    /* record accepts a NULL slot, but the assignments below do not, hence the separate test. */
    if (e) {
        e->movedClient = clientID;
        e->movedTo = newChannelID;
    }
    pthread_mutex_unlock(&g_lock);
}

static void onTextMessage(uint64 id, anyID targetMode, anyID toID, anyID fromID, const char* fromName,
                          const char* fromUniqueIdentifier, const char* message) {
    struct HandlerEvents* e;
    (void)toID;
    (void)fromName;
    (void)fromUniqueIdentifier;
    pthread_mutex_lock(&g_lock);
    e = eventsOf(id);
    record(e, 'T');
    if (e) {
        ++e->textMessages;
        e->textFrom = fromID;
        e->textMode = targetMode;
        /* Copies the text so that main can compare it after the callback has returned. Longer
           messages are cut to 127 characters and still terminated; NULL becomes an empty string
           because %s must not be given NULL. */
        snprintf(e->textBody, sizeof e->textBody, "%s", message ? message : "");
    }
    pthread_mutex_unlock(&g_lock);
}

static void onUpdateClient(uint64 id, anyID clientID, anyID invokerID, const char* invokerName,
                           const char* invokerUniqueIdentifier) {
    struct HandlerEvents* e;
    (void)invokerID;
    (void)invokerName;
    (void)invokerUniqueIdentifier;
    pthread_mutex_lock(&g_lock);
    e = eventsOf(id);
    record(e, 'U');
    if (e) e->updatedClient = clientID;
    pthread_mutex_unlock(&g_lock);
}

static void sleepMs(long ms) {
    struct timespec t;
    t.tv_sec = ms / 1000;
    /* Splitting off whole seconds keeps tv_nsec below one thousand million, as nanosleep demands:
       2500 ms becomes 2 s and 500000000 ns. */
    t.tv_nsec = (ms % 1000) * 1000000L;
    nanosleep(&t, NULL);
}

/* Polls a condition on the recorded events, for a bounded time. */
typedef int (*EventPredicate)(const struct HandlerEvents* e, const void* arg);

/* Returns 1 as soon as the predicate holds and 0 when the time is used up. It tests the recorded
   state and not new arrivals, so an event that came before the call counts too. The lock is
   released before each sleep; otherwise the callbacks could not record what is being waited for. */
static int waitFor(int handlerIndex, EventPredicate predicate, const void* arg) {
    int waited;
    for (waited = 0; waited < WAIT_LIMIT_MS; waited += 10) {
        int ok;
        pthread_mutex_lock(&g_lock);
        ok = predicate(&g_events[handlerIndex], arg);
        pthread_mutex_unlock(&g_lock);
        if (ok) return 1;
        sleepMs(10);
    }
    return 0;
}

static int hasStatus(const struct HandlerEvents* e, const void* arg) { return e->lastStatus == *(const int*)arg; }

/* Established, or back to disconnected after the start (a refused login):
 * either ends the wait. */
static int loginEnded(const struct HandlerEvents* e, const void* arg) {
    (void)arg;
    /* The count keeps an untouched slot from looking like a refusal: it has lastStatus 0 but count
       0. A login that goes to 1 and back to 0 has count 2 and ends the wait. */
    return e->lastStatus == STATUS_CONNECTION_ESTABLISHED || (e->count > 1 && e->lastStatus == STATUS_DISCONNECTED);
}

static int sawMoveTo(const struct HandlerEvents* e, const void* arg) {
    const uint64* wanted = (const uint64*)arg; /* {client, channel} */
    /* Both halves must match in the same latest move. The client id travels as uint64 to share an
       array with the channel id, and is narrowed again here. */
    return e->movedClient == (anyID)wanted[0] && e->movedTo == wanted[1];
}

static int sawText(const struct HandlerEvents* e, const void* arg) {
    (void)arg;
    return e->textMessages > 0;
}

static int sawUpdateOf(const struct HandlerEvents* e, const void* arg) {
    return e->updatedClient == *(const anyID*)arg;
}

/* The login events must come as: 1, 2, the protocol version, the new
 * channels of the first channel-list packet, 3, then the channels of any
 * further packets and the client moves (every visible client, the own one
 * included), then 4. What follows 4 belongs to the session. */
static int loginOrderIsRight(const char* order) {
    /* Example: "12PCC3CSS4T" passes with two moves, and the T after the 4 is not looked at.
       "12PC34" fails because no client came into view, and "12P3S4" because no channel came before
       the 3. */
    const char* p = order;
    int moves = 0;
    if (strncmp(p, "12P", 3) != 0) return 0;
    p += 3;
    if (*p != 'C') return 0;
    while (*p == 'C') ++p;
    if (*p++ != '3') return 0;
    for (; *p == 'C' || *p == 'M' || *p == 'S'; ++p) {
        if (*p == 'M' || *p == 'S') ++moves;
    }
    return *p == '4' && moves > 0;
}

/* The test server: started as a child process; its first output line names
 * its port. */
static pid_t g_serverPid = -1;
/* Read end of the pipe to the server's standard output; -1 until the pipe exists, which stopServer
   relies on. */
static int g_serverOutput = -1;

/* Returns 0 when the pipe fails, when the program cannot be run, or when its first line holds no
   port after a colon. Blocks until that line is complete or the output ends. */
static unsigned int startServer(const char* program) {
    int fds[2];
    char line[256];
    size_t used = 0;
    unsigned int port = 0;
    if (pipe(fds) != 0) return 0;
    g_serverPid = fork();
    if (g_serverPid == 0) {
        /* The child's standard output becomes the pipe. Both original descriptors are then closed,
           so the pipe is not held open by a spare copy in the server. */
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(program, program, "--port", "0", "--seconds", "60", "--level", "20", (char*)NULL);
        /* Reached only if execl fails. _exit ends the child without running exit handlers or
           flushing stdio buffers copied from the parent. */
        _exit(127);
    }
    /* The parent must give up its write end; otherwise read would never report the end of output,
       here after a failed start or in stopServer's loop. */
    close(fds[1]);
    g_serverOutput = fds[0];
    while (used + 1 < sizeof line) {
        char c;
        if (read(g_serverOutput, &c, 1) != 1) break;
        if (c == '\n') break;
        line[used++] = c;
    }
    line[used] = '\0';
    {
        const char* colon = strrchr(line, ':');
        if (colon) port = (unsigned int)strtoul(colon + 1, NULL, 10);
    }
    return port;
}

static void stopServer(void) {
    char buffer[4096];
    if (g_serverPid > 0) {
        kill(g_serverPid, SIGTERM);
        /* Empties the pipe until the server's end closes, so a server still writing cannot block
           on a full pipe while it shuts down. Only then is the child reaped. The signal has to
           come first, or this loop would last as long as the server does. */
        while (read(g_serverOutput, buffer, sizeof buffer) > 0) {
        }
        waitpid(g_serverPid, NULL, 0);
    }
    if (g_serverOutput >= 0) close(g_serverOutput);
}

/* The list ends with 0, so 0 itself is never found. */
static int containsId(const uint64* ids, uint64 id) {
    for (; *ids; ++ids) {
        if (*ids == id) return 1;
    }
    return 0;
}

/* The first connection learns of the second one's arrival from a server
 * notification that may come after the second one is established: wait,
 * for a bounded time, until its model holds that client. */
static int waitUntilSeen(uint64 handler, anyID client) {
    int waited;
    for (waited = 0; waited < WAIT_LIMIT_MS; waited += 10) {
        anyID* clients = NULL;
        int seen = 0;
        /* Asks the library's model and not g_events, so g_lock is not needed. Each round fetches a
           new list and frees it before sleeping. */
        if (vmxclient_getClientList(handler, &clients) == ERROR_ok && clients) {
            int k;
            for (k = 0; clients[k]; ++k) {
                if (clients[k] == client) seen = 1;
            }
        }
        vmxclient_freeMemory(clients);
        if (seen) return 1;
        sleepMs(10);
    }
    return 0;
}

int main(int argc, char** argv) {
    struct EventCallbackTable events;
    struct ExtraEventCallbackTable extra;
    char* identity = NULL;
    uint64 handlers[2] = {0, 0};
    anyID ownIds[2] = {0, 0};
    unsigned int port;
    int i;
    int established = STATUS_CONNECTION_ESTABLISHED;
    int disconnected = STATUS_DISCONNECTED;
    const char* nicknames[2] = {"alice", "bob"};
    uint64 targetChannel = 0;

    if (argc < 2) {
        fprintf(stderr, "usage: %s <loopback server program>\n", argv[0]);
        return 2;
    }
    /* The fork happens before the library is initialised, so the child does not inherit a
       half-copied set of library state and threads. */
    port = startServer(argv[1]);
    CHECK(port != 0, "the test server reports its port");
    if (port == 0) {
        stopServer();
        printf("%d passed, %d failed\n", g_passed, g_failed);
        return 1;
    }

    /* Zeroing leaves the callbacks not set below as NULL, and extra has none set at all. */
    memset(&events, 0, sizeof events);
    memset(&extra, 0, sizeof extra);
    events.onConnectStatusChangeEvent = onConnectStatusChange;
    events.onServerProtocolVersionEvent = onServerProtocolVersion;
    events.onNewChannelEvent = onNewChannel;
    events.onClientMoveEvent = onClientMove;
    events.onClientMoveSubscriptionEvent = onClientMoveSubscription;
    events.onTextMessageEvent = onTextMessage;
    events.onUpdateClientEvent = onUpdateClient;

    CHECK(vmxclient_initClientLib(&events, &extra, getenv("VMX_TEST_CONSOLE_LOG") && getenv("VMX_TEST_CONSOLE_LOG")[0] ? LogType_CONSOLE : LogType_NONE, NULL, "./") == ERROR_ok, "initialise");
    CHECK(vmxclient_createIdentity(&identity) == ERROR_ok && identity != NULL, "create an identity");
    {
        unsigned int level = 0;
        CHECK(vmxclient_getIdentitySecurityLevel(identity, &level) == ERROR_ok && level >= 8,
              "the new identity reaches level 8");
    }

    for (i = 0; i < 2; ++i) {
        uint64 id = 0;
        CHECK(vmxclient_spawnNewServerConnectionHandler(0, &id) == ERROR_ok, "spawn a handler");
        CHECK(id == (uint64)(i + 1), "handler ids count from 1");
        handlers[i] = id;
        pthread_mutex_lock(&g_lock);
        /* The id has to be in the slot before startConnection, because callbacks for an id that
           eventsOf cannot find are dropped. */
        g_events[i].id = id;
        pthread_mutex_unlock(&g_lock);
    }
    {
        uint64* list = NULL;
        CHECK(vmxclient_getServerConnectionHandlerList(&list) == ERROR_ok && list && list[0] == 1 && list[1] == 2 &&
                  list[2] == 0,
              "the handler list holds both ids and ends with 0");
        vmxclient_freeMemory(list);
    }

    for (i = 0; i < 2; ++i) {
        CHECK(vmxclient_startConnection(handlers[i], identity, "127.0.0.1", port, nicknames[i], NULL, 0, "", "",
                                        "hwid") == ERROR_ok,
              "start a connection");
        /* The result is ignored because the status check below covers a refusal and a timeout
           alike. The second login starts only after this wait for the first has ended. */
        waitFor(i, loginEnded, NULL);
        pthread_mutex_lock(&g_lock);
        CHECK(g_events[i].lastStatus == established, "the connection reaches status 4");
        if (g_events[i].lastStatus != established) {
            fprintf(stderr, "  status %d, error 0x%04x\n", g_events[i].lastStatus, g_events[i].lastStatusError);
        }
        pthread_mutex_unlock(&g_lock);
    }
    /* Holds the lock because callbacks may still append. The first log can already contain letters
       caused by the second login; they follow its 4 and are not judged. */
    pthread_mutex_lock(&g_lock);
    for (i = 0; i < 2; ++i) {
        CHECK(loginOrderIsRight(g_events[i].order), "login callbacks arrive in their order");
        if (!loginOrderIsRight(g_events[i].order)) fprintf(stderr, "  events: %s\n", g_events[i].order);
    }
    pthread_mutex_unlock(&g_lock);

    /* The model through the getters. */
    for (i = 0; i < 2; ++i) {
        int status = -1;
        CHECK(vmxclient_getConnectionStatus(handlers[i], &status) == ERROR_ok && status == 4, "status read back");
        CHECK(vmxclient_getClientID(handlers[i], &ownIds[i]) == ERROR_ok && ownIds[i] != 0, "own client id");
    }
    /* Has to come before the client list is read below, which expects both ids at once. */
    CHECK(waitUntilSeen(handlers[0], ownIds[1]), "the first connection is told of the second client");
    {
        uint64* channels = NULL;
        anyID* clients = NULL;
        uint64 ownChannel = 0;
        int seenBoth = 0;
        CHECK(vmxclient_getChannelList(handlers[0], &channels) == ERROR_ok && channels && channels[0] != 0,
              "channel list");
        if (channels) {
            for (i = 0; channels[i]; ++i) {
                char* name = NULL;
                CHECK(vmxclient_getChannelVariableAsString(handlers[0], channels[i], 0, &name) == ERROR_ok &&
                          name && name[0],
                      "each listed channel has a name");
                vmxclient_freeMemory(name);
            }
        }
        CHECK(vmxclient_getClientList(handlers[0], &clients) == ERROR_ok && clients, "client list");
        if (clients) {
            int a = 0, b = 0;
            for (i = 0; clients[i]; ++i) {
                if (clients[i] == ownIds[0]) a = 1;
                if (clients[i] == ownIds[1]) b = 1;
            }
            seenBoth = a && b;
        }
        CHECK(seenBoth, "the first connection sees both clients");
        vmxclient_freeMemory(clients);
        {
            char* nick = NULL;
            CHECK(vmxclient_getClientVariableAsString(handlers[0], ownIds[1], 1, &nick) == ERROR_ok && nick &&
                      strcmp(nick, "bob") == 0,
                  "the other client's nickname");
            vmxclient_freeMemory(nick);
        }
        CHECK(vmxclient_getChannelOfClient(handlers[0], ownIds[0], &ownChannel) == ERROR_ok && ownChannel != 0,
              "the own channel");
        if (channels) {
            for (i = 0; channels[i]; ++i) {
                /* Takes the first listed channel that is not the client's own: with channels 1 and
                   2 and own channel 1, the target is 2. If there is no other, targetChannel stays
                   0 and the check below fails. */
                if (channels[i] != ownChannel) {
                    targetChannel = channels[i];
                    break;
                }
            }
            CHECK(containsId(channels, ownChannel), "the own channel is listed");
        }
        CHECK(targetChannel != 0, "a second channel exists");
        vmxclient_freeMemory(channels);
    }

    /* Bob moves; Alice sees it. Then Alice follows, and Bob writes to the
     * channel. */
    {
        uint64 wantBob[2];
        uint64 wantAlice[2];
        wantBob[0] = ownIds[1];
        wantBob[1] = targetChannel;
        CHECK(vmxclient_requestClientMove(handlers[1], ownIds[1], targetChannel, "", "move-bob") == ERROR_ok,
              "request a move");
        /* Wait before the second request: slot 0 keeps only the latest move, and Alice's own would
           replace Bob's. */
        CHECK(waitFor(0, sawMoveTo, wantBob), "the other connection sees the move");
        wantAlice[0] = ownIds[0];
        wantAlice[1] = targetChannel;
        CHECK(vmxclient_requestClientMove(handlers[0], ownIds[0], targetChannel, "", NULL) == ERROR_ok,
              "request the second move");
        CHECK(waitFor(1, sawMoveTo, wantAlice), "the mover's peer sees the second move");
        /* The first connection's model is read next, so its own notification is awaited too and
           not just the peer's. */
        CHECK(waitFor(0, sawMoveTo, wantAlice), "the mover sees its own move");
        {
            anyID* inChannel = NULL;
            int count = 0;
            CHECK(vmxclient_getChannelClientList(handlers[0], targetChannel, &inChannel) == ERROR_ok && inChannel,
                  "channel client list");
            if (inChannel) {
                for (; inChannel[count]; ++count) {
                }
            }
            CHECK(count == 2, "both clients stand in the target channel");
            vmxclient_freeMemory(inChannel);
        }
    }
    /* Sent only once both clients stand in the target channel, so that Alice is among those the
       message reaches. */
    CHECK(vmxclient_requestSendChannelTextMsg(handlers[1], "hello there", targetChannel, "msg") == ERROR_ok,
          "send a channel message");
    CHECK(waitFor(0, sawText, NULL), "the other client receives it");
    pthread_mutex_lock(&g_lock);
    CHECK(g_events[0].textFrom == ownIds[1] && g_events[0].textMode == 2 &&
              strcmp(g_events[0].textBody, "hello there") == 0,
          "message sender, mode and text");
    pthread_mutex_unlock(&g_lock);

    /* Nickname change: staged, flushed, seen by the other connection. */
    CHECK(vmxclient_setClientSelfVariableAsString(handlers[0], 1, "alice2") == ERROR_ok, "stage a nickname");
    CHECK(vmxclient_flushClientSelfUpdates(handlers[0], "nick") == ERROR_ok, "flush the staged edit");
    /* An update of any of Alice's properties ends this wait; that it was the nickname is shown by
       reading it back. */
    CHECK(waitFor(1, sawUpdateOf, &ownIds[0]), "the other connection sees the update");
    {
        char* nick = NULL;
        CHECK(vmxclient_getClientVariableAsString(handlers[1], ownIds[0], 1, &nick) == ERROR_ok && nick &&
                  strcmp(nick, "alice2") == 0,
              "the new nickname is read back");
        vmxclient_freeMemory(nick);
    }

    for (i = 0; i < 2; ++i) {
        CHECK(vmxclient_stopConnection(handlers[i], "bye") == ERROR_ok, "stop a connection");
        /* Waiting here lets each connection go down fully before its handler is destroyed below. */
        CHECK(waitFor(i, hasStatus, &disconnected), "the connection reports status 0");
    }
    for (i = 0; i < 2; ++i) {
        CHECK(vmxclient_destroyServerConnectionHandler(handlers[i]) == ERROR_ok, "destroy a handler");
        CHECK(vmxclient_destroyServerConnectionHandler(handlers[i]) == ERROR_invalid_server_connection_handler_id,
              "a destroyed id is unknown");
    }
    vmxclient_freeMemory(identity);
    CHECK(vmxclient_destroyClientLib() == ERROR_ok, "destroy the library");
    /* Status 0 is the last thing each handler reported: nothing reaches the
     * caller after its connection is down, not even during teardown. */
    pthread_mutex_lock(&g_lock);
    /* Read after the library is destroyed, so a callback during teardown would show up as a letter
       after the '0'. The count test comes first because an empty log would give index -1. */
    for (i = 0; i < 2; ++i) {
        const struct HandlerEvents* e = &g_events[i];
        CHECK(e->count > 0 && e->order[e->count - 1] == '0', "status 0 is the last callback of a handler");
        if (e->count == 0 || e->order[e->count - 1] != '0') fprintf(stderr, "  events: %s\n", e->order);
    }
    pthread_mutex_unlock(&g_lock);
    {
        int status = 0;
        /* The handler was destroyed as well, but the error expected is the one for the missing
           library and not the one for an unknown id. */
        CHECK(vmxclient_getConnectionStatus(handlers[0], &status) == ERROR_client_library_not_initialized,
              "calls after destruction see no library");
    }
    stopServer();

    printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
