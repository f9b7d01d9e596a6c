/*
 * Declares the C interface through which a program drives a voice-server client library, from
 * start-up to shutdown. vmxclient_initClientLib comes first and registers the callback tables; a
 * spawned handler then supplies the id that ties later calls to one connection, and a start
 * function connects it. The request functions have no out-parameter, so apart from their error
 * code what the server answers has to arrive outside the call, by callback or in the connection's
 * model, which the get functions read. Changes to that model's variables are staged by set
 * functions and sent by a flush. Stopping a connection and destroying its handler are separate
 * steps.
 */
#ifndef VMXCLIENT_H
#define VMXCLIENT_H
/* The client library's public functions.
 *
 * Every function returns an error code (0 = ERROR_ok; 0x0003 and 0x0004 also
 * mean success) and gives data back only through out-parameters, which are
 * written only on success. Functions about one server connection take its
 * handler id first; before vmxclient_initClientLib they answer 0x0709, for
 * an id that is not (or no longer) handed out 0x0707.
 *
 * Texts are zero-terminated UTF-8. Texts and arrays handed out are owned by
 * the caller and released with vmxclient_freeMemory. Id arrays, in and out,
 * end with a 0 entry. A channel-name path array ends with an empty text.
 * A return code argument may be null (no return code). */

#include <stdint.h>

#include "vmxclient_callbacks.h"
#include "vmxclient_errors.h"
#include "vmxclient_types.h"

#if defined(VMXCLIENT_BUILDING_LIBRARY)
/* Needed when the library is compiled with hidden default visibility: a function declared without
   this macro would then be missing from the shared object's exported symbols, and programs using
   it would fail to link. The attribute is GCC and Clang syntax. Users of the header get the empty
   variant below, since they import rather than define these functions. */
#define VMXCLIENT_API __attribute__((visibility("default")))
#else
#define VMXCLIENT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- functions outside every frame: they work at any time */
VMXCLIENT_API unsigned int vmxclient_freeMemory(void* pointer);
/* Pass the address of a char pointer; on success it points to a text that the caller must release.
   On failure the pointer keeps its old value, so set it to null beforehand if clean-up code
   releases it unconditionally. */
VMXCLIENT_API unsigned int vmxclient_getClientLibVersion(char** result);
/* The number is written straight into the caller's variable, so unlike the text variant there is
   nothing to release afterwards. */
VMXCLIENT_API unsigned int vmxclient_getClientLibVersionNumber(uint64* result);
/* Usable before vmxclient_initClientLib, so even the 0x0709 of a call made too early can be turned
   into text. Two codes are in play: errorCode is the one to describe, while the return value tells
   whether the look-up itself worked and the text may be read. */
VMXCLIENT_API unsigned int vmxclient_getErrorMessage(unsigned int errorCode, char** error);
/* The input is left as it is and the unescaped form comes back as a separate text, so both must be
   managed: the caller keeps its own input and releases the result. */
VMXCLIENT_API unsigned int vmxclient_unescapeCommandText(const char* text, char** result);
/* Converts the tags but not the lists. To apply both conversions by hand, feed this result into
   vmxclient_bbcodeListsToHtml and then release the intermediate text as well as the final one. */
VMXCLIENT_API unsigned int vmxclient_bbcodeTagsToHtml(const char* text, char** result);
/* The list half of the conversion. vmxclient_bbcodeToHtmlExtended covers tags and lists in a
   single call and so leaves one text to release instead of two. */
VMXCLIENT_API unsigned int vmxclient_bbcodeListsToHtml(const char* text, char** result);
/* Tags as vmxclient_bbcodeTagsToHtml, then [SIZE=n] as a span with the style
 * " font-size:npt;", [LEFT], [RIGHT], [CENTER] as aligned divs, and lists. */
VMXCLIENT_API unsigned int vmxclient_bbcodeToHtmlExtended(const char* text, char** result);
/* The file name is a new text and the identifier passed in stays unchanged. Keep the identifier
   itself as well, because the functions here that look up or ban by unique identifier take that
   form and not the file name. */
VMXCLIENT_API unsigned int vmxclient_uniqueIdentifierToFileName(const char* uniqueIdentifier, char** result);
/* Takes no handler id, so the identifier belonging to an identity can be worked out before any
   connection exists. The result is the kind of text that functions such as vmxclient_banClientUID
   and vmxclient_requestClientIDs expect. */
VMXCLIENT_API unsigned int vmxclient_identityStringToUniqueIdentifier(const char* identityString, char** result);

/* ---- lifecycle, handlers and identities */
/* usedLogTypes: LogType_FILE (a new file "vmxclient_<date>__<time>.log" in
 * logFileFolder, "logs" when null), LogType_CONSOLE, LogType_USERLOGGING.
 * resourcesFolder: the program folder, with a trailing "/". */
VMXCLIENT_API unsigned int vmxclient_initClientLib(const struct EventCallbackTable* functionPointers,
                                                   const struct ExtraEventCallbackTable* extraFunctionPointers,
                                                   unsigned int usedLogTypes, const char* logFileFolder,
                                                   const char* resourcesFolder);
/* The counterpart of vmxclient_initClientLib. It takes no handler id and acts on the library as a
   whole; to give up a single connection, use vmxclient_destroyServerConnectionHandler instead. */
VMXCLIENT_API unsigned int vmxclient_destroyClientLib(void);
/* Takes the private-channel table, which is a different structure from the ExtraEventCallbackTable
   handed to vmxclient_initClientLib, despite the similar wording. Mixing up the two is an error in
   C++, but some C compilers merely warn about it, and the library would then read function
   pointers from the wrong layout. */
VMXCLIENT_API unsigned int vmxclient_setExtraCallbacks(const struct PrivateChannelCallbackTable* callbacks);
/* port: local UDP port, 0 for any free one (above 65535: 0x0602). */
VMXCLIENT_API unsigned int vmxclient_spawnNewServerConnectionHandler(unsigned int port, uint64* result);
/* Afterwards the id is no longer handed out. If handler 1 is destroyed, a later
   vmxclient_getConnectionStatus for 1 returns 0x0707 and leaves its result untouched, so drop
   stored copies of the id together with the handler. */
VMXCLIENT_API unsigned int vmxclient_destroyServerConnectionHandler(uint64 serverConnectionHandlerID);
/* With handlers 1 and 2 alive the array reads 1, 2, 0; with none it holds just the closing 0.
   There is no separate count, so walk it up to the 0 and then release the whole array with one
   vmxclient_freeMemory call. */
VMXCLIENT_API unsigned int vmxclient_getServerConnectionHandlerList(uint64** result);
/* The identity exists for the caller as this text, which the start functions later take back as
   their identity argument. Copy or store it before releasing it if the same identity is to be used
   again. */
VMXCLIENT_API unsigned int vmxclient_createIdentity(char** result);
/* The identity passed in is not modified; the improved one is a second text. Use that second text
   for later connections, since the old one still has its old level, and release both when done. */
VMXCLIENT_API unsigned int vmxclient_improveIdentitySecurityLevel(const char* identity, unsigned int level,
                                                                  char** result);
/* Reads the level of an identity text without needing a handler. Calling it on the input and on
   the result of vmxclient_improveIdentitySecurityLevel shows what the improvement achieved. */
VMXCLIENT_API unsigned int vmxclient_getIdentitySecurityLevel(const char* identity, unsigned int* result);
/* Has no argument with which to pick out one identity, so a caller working on several cannot use
   it to name the one to stop. It has to be called from another thread if the improving call is
   still running in the first. */
VMXCLIENT_API unsigned int vmxclient_stopIdentityImprovement(void);

/* ---- connection and logging */
/* level: 0 CRITICAL .. 5 DEVEL; other levels are refused with 0x0602. */
VMXCLIENT_API unsigned int vmxclient_logMessage(const char* logMessage, unsigned int severity, const char* channel,
                                                uint64 logID);
/* defaultChannelArray: path from the root, ended by an empty text, or null.
 * escapedPath 0: the names are plain and get escaped. */
VMXCLIENT_API unsigned int vmxclient_startConnection(uint64 serverConnectionHandlerID, const char* identity,
                                                     const char* ip, unsigned int port, const char* nickname,
                                                     const char** defaultChannelArray, unsigned int escapedPath,
                                                     const char* defaultChannelPassword,
                                                     const char* serverPassword, const char* hardwareID);
/* A shorter form of vmxclient_startConnection, without escapedPath and hardwareID. The caller
   therefore has no way to say here whether the names in the path are already escaped; use one of
   the other two forms when that matters. As in those, the channel password comes before the server
   password, and swapping them compiles without complaint. */
VMXCLIENT_API unsigned int vmxclient_startConnectionPlugin(uint64 serverConnectionHandlerID, const char* identity,
                                                           const char* ip, unsigned int port, const char* nickname,
                                                           const char** defaultChannelArray,
                                                           const char* defaultChannelPassword,
                                                           const char* serverPassword);
/* The longest form: the arguments of vmxclient_startConnection in the same order, then metaData.
   To enter the channel Room below Lobby, defaultChannelArray holds "Lobby", "Room" and "", with
   escapedPath 0 because these names are plain. Without the closing empty text the library would
   read beyond the array. */
VMXCLIENT_API unsigned int vmxclient_startConnectionInternal(uint64 serverConnectionHandlerID, const char* identity,
                                                             const char* ip, unsigned int port, const char* nickname,
                                                             const char** defaultChannelArray,
                                                             unsigned int escapedPath,
                                                             const char* defaultChannelPassword,
                                                             const char* serverPassword, const char* hardwareID,
                                                             const char* metaData);
/* Ends the connection but does not hand back the handler, which remains the caller's to give up
   with vmxclient_destroyServerConnectionHandler. quitMessage goes with the stop itself, so it
   cannot be supplied later. */
VMXCLIENT_API unsigned int vmxclient_stopConnection(uint64 serverConnectionHandlerID, const char* quitMessage);

/* ---- client, channel and message requests */
VMXCLIENT_API unsigned int vmxclient_requestClientMove(uint64 serverConnectionHandlerID, anyID clientID,
                                                       uint64 newChannelID, const char* password,
                                                       const char* returnCode);
/* Asks the server for a client's variables. The values do not come back through this call; once
   they have arrived they are read with the vmxclient_getClientVariableAs functions, so reading
   immediately afterwards may still find the earlier state. */
VMXCLIENT_API unsigned int vmxclient_requestClientVariables(uint64 serverConnectionHandlerID, anyID clientID,
                                                            const char* returnCode);
/* Has exactly the same parameters as the server kick below, so the compiler cannot catch a mix-up
   between removing a client from a channel and removing it from the server. */
VMXCLIENT_API unsigned int vmxclient_requestClientKickFromChannel(uint64 serverConnectionHandlerID, anyID clientID,
                                                                  const char* kickReason, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestClientKickFromServer(uint64 serverConnectionHandlerID, anyID clientID,
                                                                 const char* kickReason, const char* returnCode);
/* force is a plain int placed between the id and the return code; it states whether the deletion
   is to be forced, and so should be a deliberate choice rather than a default filled in by habit. */
VMXCLIENT_API unsigned int vmxclient_requestChannelDelete(uint64 serverConnectionHandlerID, uint64 channelID,
                                                          int force, const char* returnCode);
/* The three ids and positions are all uint64 and are told apart by order alone: the channel to
   move, its new parent, then its new place in the order. Exchanging the last two still compiles
   and asks for a different move. */
VMXCLIENT_API unsigned int vmxclient_requestChannelMove(uint64 serverConnectionHandlerID, uint64 channelID,
                                                        uint64 newChannelParentID, uint64 newChannelOrder,
                                                        const char* returnCode);
/* The message comes before the target here. The target is a client id of type anyID, whereas the
   channel variant takes a uint64 channel id, so a channel id passed here by mistake may be
   silently narrowed to another number. */
VMXCLIENT_API unsigned int vmxclient_requestSendPrivateTextMsg(uint64 serverConnectionHandlerID, const char* message,
                                                               anyID targetClientID, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestSendChannelTextMsg(uint64 serverConnectionHandlerID, const char* message,
                                                               uint64 targetChannelID, const char* returnCode);
/* Needs no target because the handler already determines the server. The return code therefore
   follows the message directly, and an argument list copied from the private or channel variant
   will not fit. */
VMXCLIENT_API unsigned int vmxclient_requestSendServerTextMsg(uint64 serverConnectionHandlerID, const char* message,
                                                              const char* returnCode);
/* Starts the refresh of a client's connection figures. They are read with the
   vmxclient_getConnectionVariableAs functions, and vmxclient_cleanUpConnectionInfo takes the same
   handler and client id when they are no longer wanted. */
VMXCLIENT_API unsigned int vmxclient_requestConnectionInfo(uint64 serverConnectionHandlerID, anyID clientID,
                                                           const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestClientPoke(uint64 serverConnectionHandlerID, anyID clientID,
                                                       const char* message, const char* returnCode);
/* Identifies the partner twice, by unique identifier and by client id, in contrast to
   vmxclient_clientChatComposing, which takes the client id alone. Both values must describe the
   same client. */
VMXCLIENT_API unsigned int vmxclient_clientChatClosed(uint64 serverConnectionHandlerID,
                                                      const char* clientUniqueIdentifier, anyID clientID,
                                                      const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_clientChatComposing(uint64 serverConnectionHandlerID, anyID clientID,
                                                         const char* returnCode);
/* Four numbers stand in a row: lines, beginPos, reverse and instance. Three are int and one is
   uint64, and C converts between them silently, so a wrong order is not reported by default. */
VMXCLIENT_API unsigned int vmxclient_requestServerLog(uint64 serverConnectionHandlerID, int lines, uint64 beginPos,
                                                      int reverse, int instance, const char* returnCode);
/* Two passwords are involved: password is the temporary one being added, while targetChannelPW
   belongs to the channel named by targetChannelID. Duration and channel id are neighbouring uint64
   values, so exchanging them goes unnoticed by the compiler. */
VMXCLIENT_API unsigned int vmxclient_requestServerTemporaryPasswordAdd(uint64 serverConnectionHandlerID,
                                                                       const char* password,
                                                                       const char* description, uint64 duration,
                                                                       uint64 targetChannelID,
                                                                       const char* targetChannelPW,
                                                                       const char* returnCode);
/* The temporary password itself is the key for the deletion; there is no numeric id. A caller that
   wants to remove one later has to keep its text or find it again through the list request. */
VMXCLIENT_API unsigned int vmxclient_requestServerTemporaryPasswordDel(uint64 serverConnectionHandlerID,
                                                                       const char* password,
                                                                       const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestServerTemporaryPasswordList(uint64 serverConnectionHandlerID,
                                                                        const char* returnCode);
/* Neither array has a length argument, so each must carry its own closing 0. For channels 5 and 9
   and client 3, pass 5, 9, 0 as uint64 and 3, 0 as anyID. The element types differ, so one array
   cannot serve for both. */
VMXCLIENT_API unsigned int vmxclient_requestClientSetWhisperList(uint64 serverConnectionHandlerID, anyID clientID,
                                                                 const uint64* targetChannelIDArray,
                                                                 const anyID* targetClientIDArray,
                                                                 const char* returnCode);
/* For channels 1 and 2 pass 1, 2, 0. If the closing 0 is forgotten, whatever follows in memory is
   taken as further channel ids, because nothing else marks the end. */
VMXCLIENT_API unsigned int vmxclient_requestChannelSubscribe(uint64 serverConnectionHandlerID,
                                                             const uint64* channelIDArray, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelSubscribeAll(uint64 serverConnectionHandlerID,
                                                                const char* returnCode);
/* Reads its array in the same way as the subscribe request, so one zero-ended list can be used for
   both. Dropping all subscriptions has its own function, which needs no list. */
VMXCLIENT_API unsigned int vmxclient_requestChannelUnsubscribe(uint64 serverConnectionHandlerID,
                                                               const uint64* channelIDArray, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelUnsubscribeAll(uint64 serverConnectionHandlerID,
                                                                  const char* returnCode);
/* Asks for the description of a single channel. The text is not returned here; it is read
   afterwards as a string variable of that channel, and that copy is then the caller's to release. */
VMXCLIENT_API unsigned int vmxclient_requestChannelDescription(uint64 serverConnectionHandlerID, uint64 channelID,
                                                               const char* returnCode);
/* Takes connection client ids (anyID) ended by a 0, for example 3, 7, 0 for two clients. Database
   ids are uint64 and do not belong in this array. */
VMXCLIENT_API unsigned int vmxclient_requestMuteClients(uint64 serverConnectionHandlerID, const anyID* clientIDArray,
                                                        const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestUnmuteClients(uint64 serverConnectionHandlerID,
                                                          const anyID* clientIDArray, const char* returnCode);
/* Goes from a unique identifier to client ids. The name is plural, so whoever handles the answer
   should be ready for more than one id for the same identifier. */
VMXCLIENT_API unsigned int vmxclient_requestClientIDs(uint64 serverConnectionHandlerID,
                                                      const char* clientUniqueIdentifier, const char* returnCode);
/* Clients are named in three ways in this interface: the client id (anyID) on one connection, the
   database id (uint64) and the unique identifier (text). This request and the three after it
   translate between these forms or to a name; none returns its answer directly, so a chain of
   look-ups has to continue when the answer arrives. */
VMXCLIENT_API unsigned int vmxclient_requestClientDBIDfromUID(uint64 serverConnectionHandlerID,
                                                              const char* clientUniqueIdentifier,
                                                              const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestClientNamefromUID(uint64 serverConnectionHandlerID,
                                                              const char* clientUniqueIdentifier,
                                                              const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestClientNamefromDBID(uint64 serverConnectionHandlerID,
                                                               uint64 clientDatabaseID, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestClientUIDfromClientID(uint64 serverConnectionHandlerID, anyID clientID,
                                                                  const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestClientEditDescription(uint64 serverConnectionHandlerID, anyID clientID,
                                                                  const char* clientDescription,
                                                                  const char* returnCode);
/* Sets the talker state of the client named by clientID. The following function is its counterpart
   for the local side: it has no client id and merely asks for the state, with a message to go with
   the request. */
VMXCLIENT_API unsigned int vmxclient_requestClientSetIsTalker(uint64 serverConnectionHandlerID, anyID clientID,
                                                              int isTalker, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestIsTalker(uint64 serverConnectionHandlerID, int isTalkerRequest,
                                                     const char* isTalkerRequestMessage, const char* returnCode);
/* start and count limit what one call asks for, so a long list can be fetched in several requests.
   start is uint64 but count is int, which bounds the size of a single portion. */
VMXCLIENT_API unsigned int vmxclient_requestClientDBList(uint64 serverConnectionHandlerID, uint64 start, int count,
                                                         const char* returnCode);
/* Expects the database id. Passing a client id compiles, because the smaller anyID widens silently
   to uint64, but it would then address the database record that happens to have that number. */
VMXCLIENT_API unsigned int vmxclient_requestClientDBDelete(uint64 serverConnectionHandlerID, uint64 clientDatabaseID,
                                                           const char* returnCode);
/* isUniqueIdentifier decides how pattern is to be understood: non-zero for a unique identifier, 0
   for the other kind of search. The same text can thus lead to different matches depending on this
   argument. */
VMXCLIENT_API unsigned int vmxclient_requestClientDBFind(uint64 serverConnectionHandlerID, const char* pattern,
                                                         int isUniqueIdentifier, const char* returnCode);
/* targetIDs is a client id array with the usual closing 0 and no size. Which recipients are meant
   also depends on targetMode, so the two arguments have to be chosen together. */
VMXCLIENT_API unsigned int vmxclient_sendPluginCommand(uint64 serverConnectionHandlerID, const char* pluginName,
                                                       const char* command, const anyID* targetIDs,
                                                       unsigned short targetMode, const char* returnCode);
/* The command name must be one of the library's allowed raw commands; the
 * line must be one command: no control characters and no return_code of its
 * own (0x0602). Success is 0x0004. */
VMXCLIENT_API unsigned int vmxclient_requestSendRawCommand(uint64 serverConnectionHandlerID, const char* command,
                                                           const char* returnCode);

/* ---- password, ban, complaint and privilege-key requests */
VMXCLIENT_API unsigned int vmxclient_verifyServerPassword(uint64 serverConnectionHandlerID,
                                                          const char* serverPassword, const char* returnCode);
/* The channel id is what separates this from the server check above. The function's own error code
   concerns the request; it has no output for the verdict on the password, so the two must not be
   confused. */
VMXCLIENT_API unsigned int vmxclient_verifyChannelPassword(uint64 serverConnectionHandlerID, uint64 channelID,
                                                           const char* channelPassword, const char* returnCode);
/* Bans by client id, whereas the next two functions do the same by database id and by unique
   identifier. The time is given in seconds in all of them: 3600 for one hour, 86400 for one day. */
VMXCLIENT_API unsigned int vmxclient_banClient(uint64 serverConnectionHandlerID, anyID clientID, uint64 timeInSeconds,
                                               const char* banReason, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_banClientDBID(uint64 serverConnectionHandlerID, uint64 clientDBID,
                                                   uint64 timeInSeconds, const char* banReason,
                                                   const char* returnCode);
/* Because the client is given as text, neither a client id nor a database id has to be looked up
   first. vmxclient_identityStringToUniqueIdentifier yields such a text from an identity. */
VMXCLIENT_API unsigned int vmxclient_banClientUID(uint64 serverConnectionHandlerID, const char* clientUniqueIdentity,
                                                  uint64 timeInSeconds, const char* banReason,
                                                  const char* returnCode);
/* The three criteria are neighbouring texts in the order address expression, name expression,
   unique identifier. Since they share a type, a pattern put in the wrong place compiles and is
   applied to the wrong property. */
VMXCLIENT_API unsigned int vmxclient_banAdd(uint64 serverConnectionHandlerID, const char* ipRegExp,
                                            const char* nameRegexp, const char* uniqueIdentity, uint64 timeInSeconds,
                                            const char* banReason, const char* returnCode);
/* banID numbers the ban and not the banned client. None of the ban functions hands that number
   back directly, so it has to come from an answer, such as the one to vmxclient_requestBanList. */
VMXCLIENT_API unsigned int vmxclient_banDel(uint64 serverConnectionHandlerID, uint64 banID, const char* returnCode);
/* Has no argument to narrow it down: it concerns the bans on the server of this connection as a
   whole. To remove a single ban use vmxclient_banDel. */
VMXCLIENT_API unsigned int vmxclient_banDelAll(uint64 serverConnectionHandlerID, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestBanList(uint64 serverConnectionHandlerID, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestComplainAdd(uint64 serverConnectionHandlerID,
                                                        uint64 targetClientDatabaseID, const char* complainReason,
                                                        const char* returnCode);
/* A complaint is identified by a pair, the client complained about first and its author second.
   For a complaint by client 34 about client 12, pass 12 and then 34; the reverse order names a
   different complaint. */
VMXCLIENT_API unsigned int vmxclient_requestComplainDel(uint64 serverConnectionHandlerID,
                                                        uint64 targetClientDatabaseID, uint64 fromClientDatabaseID,
                                                        const char* returnCode);
/* Needs just the target, so it covers the complaints about that client regardless of who made
   them. */
VMXCLIENT_API unsigned int vmxclient_requestComplainDelAll(uint64 serverConnectionHandlerID,
                                                           uint64 targetClientDatabaseID, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestComplainList(uint64 serverConnectionHandlerID,
                                                         uint64 targetClientDatabaseID, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestSetServerQueryLogin(uint64 serverConnectionHandlerID,
                                                                uint64 clientDatabaseID, const char* loginName,
                                                                const char* loginPassword, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_privilegeKeyUse(uint64 serverConnectionHandlerID, const char* tokenKey,
                                                     const char* returnCode);
/* tokenID1 and tokenID2 have the same type and sit next to tokenType, so the compiler checks
   neither their order nor whether they suit the type. The new key is not returned by the call; the
   caller has to take it from the answer. */
VMXCLIENT_API unsigned int vmxclient_requestPrivilegeKeyAdd(uint64 serverConnectionHandlerID, int tokenType,
                                                            uint64 tokenID1, uint64 tokenID2,
                                                            const char* tokenDescription, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestPrivilegeKeyDelete(uint64 serverConnectionHandlerID, const char* tokenKey,
                                                               const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestPrivilegeKeyList(uint64 serverConnectionHandlerID,
                                                             const char* returnCode);

/* ---- group and permission requests (arrays are read up to arraySize) */
VMXCLIENT_API unsigned int vmxclient_requestServerGroupList(uint64 serverConnectionHandlerID, const char* returnCode);
/* The source group precedes the target group. Both are uint64, so exchanging them compiles and
   asks for a copy in the opposite direction, which could affect the group that was meant to be
   preserved. */
VMXCLIENT_API unsigned int vmxclient_requestServerGroupCopy(uint64 serverConnectionHandlerID, const char* groupName,
                                                            int groupType, uint64 sourceServerGroupID,
                                                            uint64 targetServerGroupID, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestServerGroupAdd(uint64 serverConnectionHandlerID, const char* groupName,
                                                           int groupType, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestServerGroupDel(uint64 serverConnectionHandlerID, uint64 serverGroupID,
                                                           int force, const char* returnCode);
/* The group comes first, the client second, and the client is given by database id. The removal
   below uses the same order, so a membership can be undone with identical arguments. */
VMXCLIENT_API unsigned int vmxclient_requestServerGroupAddClient(uint64 serverConnectionHandlerID,
                                                                 uint64 serverGroupID, uint64 clientDatabaseID,
                                                                 const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestServerGroupDelClient(uint64 serverConnectionHandlerID,
                                                                 uint64 serverGroupID, uint64 clientDatabaseID,
                                                                 const char* returnCode);
/* Despite the ClientID in the name, the parameter is the client's database id. Handing over a
   connection client id compiles through silent widening and asks about another record. */
VMXCLIENT_API unsigned int vmxclient_requestServerGroupsByClientID(uint64 serverConnectionHandlerID,
                                                                   uint64 clientDatabaseID, const char* returnCode);
/* The four arrays are parallel: entry i of each describes the same permission. With arraySize 2,
   ids 10, 11, values 75, 1, negated 0, 0 and skip 0, 1, the second entry is permission 11 with
   value 1, not negated, skip set. Each array needs at least arraySize entries, since a shorter one
   would be read past its end; a closing 0 plays no part here. */
VMXCLIENT_API unsigned int vmxclient_requestServerGroupAddPerm(uint64 serverConnectionHandlerID, uint64 serverGroupID,
                                                               int continueonerror, const unsigned int* permissionIDArray,
                                                               const int* permissionValueArray,
                                                               const int* permissionNegatedArray,
                                                               const int* permissionSkipArray, int arraySize,
                                                               const char* returnCode);
/* Deleting needs just the ids, so the value, negated and skip arrays are absent. continueOnError
   applies to the list as a whole and not to single entries. */
VMXCLIENT_API unsigned int vmxclient_requestServerGroupDelPerm(uint64 serverConnectionHandlerID, uint64 serverGroupID,
                                                               int continueOnError,
                                                               const unsigned int* permissionIDArray, int arraySize,
                                                               const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestServerGroupPermList(uint64 serverConnectionHandlerID,
                                                                uint64 serverGroupID, const char* returnCode);
/* withNames chooses whether the client names are asked for along with the members. The handler of
   the answer must allow for both forms if callers use both. */
VMXCLIENT_API unsigned int vmxclient_requestServerGroupClientList(uint64 serverConnectionHandlerID,
                                                                  uint64 serverGroupID, int withNames,
                                                                  const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestServerGroupRename(uint64 serverConnectionHandlerID, uint64 serverGroupID,
                                                              const char* groupName, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelGroupList(uint64 serverConnectionHandlerID,
                                                             const char* returnCode);
/* Mirrors the server group copy, argument for argument. The ids are plain uint64 in both, so a
   server group id passed here is not rejected by the compiler but refers to an unrelated channel
   group. */
VMXCLIENT_API unsigned int vmxclient_requestChannelGroupCopy(uint64 serverConnectionHandlerID, const char* groupName,
                                                             int groupType, uint64 sourceChannelGroupID,
                                                             uint64 targetChannelGroupID, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelGroupAdd(uint64 serverConnectionHandlerID, const char* groupName,
                                                            int groupType, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelGroupDel(uint64 serverConnectionHandlerID, uint64 channelGroupID,
                                                            int force, const char* returnCode);
/* Takes two parallel arrays instead of the four of the server group variant: there is no negated
   and no skip setting to pass for a channel group. */
VMXCLIENT_API unsigned int vmxclient_requestChannelGroupAddPerm(uint64 serverConnectionHandlerID,
                                                                uint64 channelGroupID, int continueonerror,
                                                                const unsigned int* permissionIDArray,
                                                                const int* permissionValueArray, int arraySize,
                                                                const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelGroupDelPerm(uint64 serverConnectionHandlerID,
                                                                uint64 channelGroupID, int continueOnError,
                                                                const unsigned int* permissionIDArray, int arraySize,
                                                                const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelGroupPermList(uint64 serverConnectionHandlerID,
                                                                 uint64 channelGroupID, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelGroupRename(uint64 serverConnectionHandlerID,
                                                               uint64 channelGroupID, const char* groupName,
                                                               const char* returnCode);
/* The ids come in the order channel, client database id, channel group.
   vmxclient_requestSetClientChannelGroup below uses group, channel, client instead, so arguments
   must not be carried over from one to the other without reordering. */
VMXCLIENT_API unsigned int vmxclient_requestChannelGroupClientList(uint64 serverConnectionHandlerID, uint64 channelID,
                                                                   uint64 clientDatabaseID, uint64 channelGroupID,
                                                                   const char* returnCode);
/* Entry i of the three arrays forms one assignment. With group 8, channel 3 and client database id
   21 at the same index, client 21 is to get group 8 in channel 3. All three need arraySize
   entries, and sorting or filtering one array alone would pair the wrong ids. */
VMXCLIENT_API unsigned int vmxclient_requestSetClientChannelGroup(uint64 serverConnectionHandlerID,
                                                                  const uint64* channelGroupIDArray,
                                                                  const uint64* channelIDArray,
                                                                  const uint64* clientDatabaseIDArray, int arraySize,
                                                                  const char* returnCode);
/* Unlike the group variants this has no continueonerror argument, so the caller cannot state what
   should happen to the remaining entries when one of them is refused. */
VMXCLIENT_API unsigned int vmxclient_requestChannelAddPerm(uint64 serverConnectionHandlerID, uint64 channelID,
                                                           const unsigned int* permissionIDArray,
                                                           const int* permissionValueArray, int arraySize,
                                                           const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelDelPerm(uint64 serverConnectionHandlerID, uint64 channelID,
                                                           const unsigned int* permissionIDArray, int arraySize,
                                                           const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelPermList(uint64 serverConnectionHandlerID, uint64 channelID,
                                                            const char* returnCode);
/* Client permissions carry a skip array but no negated one, which places this between the server
   group variant with four arrays and the channel variants with two. */
VMXCLIENT_API unsigned int vmxclient_requestClientAddPerm(uint64 serverConnectionHandlerID, uint64 clientDatabaseID,
                                                          const unsigned int* permissionIDArray,
                                                          const int* permissionValueArray,
                                                          const int* permissionSkipArray, int arraySize,
                                                          const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestClientDelPerm(uint64 serverConnectionHandlerID, uint64 clientDatabaseID,
                                                          const unsigned int* permissionIDArray, int arraySize,
                                                          const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestClientPermList(uint64 serverConnectionHandlerID, uint64 clientDatabaseID,
                                                           const char* returnCode);
/* Applies to one client within one channel, so both ids are required, channel first. As with plain
   channel permissions, an entry consists of just an id and a value. */
VMXCLIENT_API unsigned int vmxclient_requestChannelClientAddPerm(uint64 serverConnectionHandlerID, uint64 channelID,
                                                                 uint64 clientDatabaseID,
                                                                 const unsigned int* permissionIDArray,
                                                                 const int* permissionValueArray, int arraySize,
                                                                 const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelClientDelPerm(uint64 serverConnectionHandlerID, uint64 channelID,
                                                                 uint64 clientDatabaseID,
                                                                 const unsigned int* permissionIDArray, int arraySize,
                                                                 const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestChannelClientPermList(uint64 serverConnectionHandlerID, uint64 channelID,
                                                                  uint64 clientDatabaseID, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestPermissionList(uint64 serverConnectionHandlerID, const char* returnCode);
/* Here the client comes before the channel, the reverse of the channel-client permission functions
   above. Both are uint64, so a swapped pair is accepted and asks about the wrong combination. */
VMXCLIENT_API unsigned int vmxclient_requestPermissionOverview(uint64 serverConnectionHandlerID, uint64 clientDBID,
                                                               uint64 channelID, const char* returnCode);

/* ---- reads of the connection's model */
VMXCLIENT_API unsigned int vmxclient_getClientSelfVariableAsInt(uint64 serverConnectionHandlerID, uint64 flag,
                                                                int* result);
/* The string variant hands out a fresh text on success, which must be released each time; the int
   variant writes into the caller's variable and needs no clean-up. Code that polls a string
   variable without releasing it loses memory on each pass. */
VMXCLIENT_API unsigned int vmxclient_getClientSelfVariableAsString(uint64 serverConnectionHandlerID, uint64 flag,
                                                                   char** result);
/* flag selects the variable by number; vmxclient_getClientPropertyNumberByName finds such a number
   from a name. Client, channel and server have separate look-ups, so a number found for one kind
   should not be used with another. */
VMXCLIENT_API unsigned int vmxclient_getClientVariableAsInt(uint64 serverConnectionHandlerID, anyID clientID,
                                                            uint64 flag, int* result);
VMXCLIENT_API unsigned int vmxclient_getClientVariableAsUInt64(uint64 serverConnectionHandlerID, anyID clientID,
                                                               uint64 flag, uint64* result);
VMXCLIENT_API unsigned int vmxclient_getClientVariableAsString(uint64 serverConnectionHandlerID, anyID clientID,
                                                               uint64 flag, char** result);
VMXCLIENT_API unsigned int vmxclient_getChannelVariableAsInt(uint64 serverConnectionHandlerID, uint64 channelID,
                                                             uint64 flag, int* result);
/* Use this variant for values that may exceed the range of an int, such as 3000000000, which is
   above the 2147483647 that a 32-bit int can hold. */
VMXCLIENT_API unsigned int vmxclient_getChannelVariableAsUInt64(uint64 serverConnectionHandlerID, uint64 channelID,
                                                                uint64 flag, uint64* result);
VMXCLIENT_API unsigned int vmxclient_getChannelVariableAsString(uint64 serverConnectionHandlerID, uint64 channelID,
                                                                uint64 flag, char** result);
VMXCLIENT_API unsigned int vmxclient_getServerVariableAsInt(uint64 serverConnectionHandlerID, uint64 flag,
                                                            int* result);
VMXCLIENT_API unsigned int vmxclient_getServerVariableAsUInt64(uint64 serverConnectionHandlerID, uint64 flag,
                                                               uint64* result);
VMXCLIENT_API unsigned int vmxclient_getServerVariableAsString(uint64 serverConnectionHandlerID, uint64 flag,
                                                               char** result);
/* Reads figures about one client's connection, which is why a client id is needed in addition to
   the handler. The matching server figures further down have no client argument. */
VMXCLIENT_API unsigned int vmxclient_getConnectionVariableAsUInt64(uint64 serverConnectionHandlerID, anyID clientID,
                                                                   uint64 flag, uint64* result);
/* Delivers a double, while the server counterpart delivers a float. The variable whose address is
   passed must have exactly that type, as a double written into a float would overwrite the bytes
   behind it. */
VMXCLIENT_API unsigned int vmxclient_getConnectionVariableAsDouble(uint64 serverConnectionHandlerID, anyID clientID,
                                                                   uint64 flag, double* result);
VMXCLIENT_API unsigned int vmxclient_getConnectionVariableAsString(uint64 serverConnectionHandlerID, anyID clientID,
                                                                   uint64 flag, char** result);
VMXCLIENT_API unsigned int vmxclient_getServerConnectionVariableAsUInt64(uint64 serverConnectionHandlerID,
                                                                         uint64 flag, uint64* result);
VMXCLIENT_API unsigned int vmxclient_getServerConnectionVariableAsFloat(uint64 serverConnectionHandlerID, uint64 flag,
                                                                        float* result);
/* The server's licence type (0 to 3 are known). No command of the protocol
 * carries one, so the value is never known: 0x0702 while the connection is
 * not established, 0x0002 afterwards; both outputs are left untouched.
 * The second output is kept for callers that pass one. */
VMXCLIENT_API unsigned int vmxclient_getServerLicenseType(uint64 serverConnectionHandlerID, int* licenseType,
                                                          int* reserved);
/* Gives the id of the own client on this connection, which is what the functions with a clientID
   argument need when they are to act on the caller itself. */
VMXCLIENT_API unsigned int vmxclient_getClientID(uint64 serverConnectionHandlerID, anyID* result);
/* Two separate numbers result: the return value says whether the query worked, and the state of
   the connection is in result. A return value of 0 therefore does not mean that the connection is
   established. */
VMXCLIENT_API unsigned int vmxclient_getConnectionStatus(uint64 serverConnectionHandlerID, int* result);
VMXCLIENT_API unsigned int vmxclient_cleanUpConnectionInfo(uint64 serverConnectionHandlerID, anyID clientID);
VMXCLIENT_API unsigned int vmxclient_getChannelOfClient(uint64 serverConnectionHandlerID, anyID clientID,
                                                        uint64* result);
/* Moves one level up per call, so finding all ancestors takes repeated calls, with the previous
   result as the next channelID. Check the error code at each step, since a failed call leaves the
   previous id in result and an unchecked loop would not advance. */
VMXCLIENT_API unsigned int vmxclient_getParentChannelOfChannel(uint64 serverConnectionHandlerID, uint64 channelID,
                                                               uint64* result);
VMXCLIENT_API unsigned int vmxclient_getChannelEmptySecs(uint64 serverConnectionHandlerID, uint64 channelID,
                                                         int* result);
/* With clients 3 and 7 the array is 3, 7, 0. It is a copy for the caller, so clients that come or
   go later are not reflected in it; a following read of one of these ids can fail and must be
   checked. */
VMXCLIENT_API unsigned int vmxclient_getClientList(uint64 serverConnectionHandlerID, anyID** result);
VMXCLIENT_API unsigned int vmxclient_getChannelList(uint64 serverConnectionHandlerID, uint64** result);
VMXCLIENT_API unsigned int vmxclient_getChannelClientList(uint64 serverConnectionHandlerID, uint64 channelID,
                                                          anyID** result);
/* Resolves a path to an id: "Lobby", "Room", "" gives the id of Room below Lobby. The array type
   is char** without const, so the const char** used for the start functions needs a cast in order
   to be passed here. */
VMXCLIENT_API unsigned int vmxclient_getChannelIDFromChannelNames(uint64 serverConnectionHandlerID,
                                                                  char** channelNameArray, uint64* result);

/* ---- staged edits and flushes */
VMXCLIENT_API unsigned int vmxclient_setServerVariableAsInt(uint64 serverConnectionHandlerID, uint64 serverID,
                                                            uint64 flag, int value);
/* Stages a value and sends nothing yet; vmxclient_flushServerUpdates has to follow. That is also
   why the setters have no return code argument: there is no request of their own that the server
   could answer. */
VMXCLIENT_API unsigned int vmxclient_setServerVariableAsUInt64(uint64 serverConnectionHandlerID, uint64 serverID,
                                                               uint64 flag, uint64 value);
VMXCLIENT_API unsigned int vmxclient_setServerVariableAsString(uint64 serverConnectionHandlerID, uint64 serverID,
                                                               uint64 flag, const char* value);
/* Sends the staged server edits as one request, so a refusal by the server is reported against
   this return code and not against the setter that staged the offending value. */
VMXCLIENT_API unsigned int vmxclient_flushServerUpdates(uint64 serverConnectionHandlerID, uint64 serverID,
                                                        const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_setClientSelfVariableAsInt(uint64 serverConnectionHandlerID, uint64 flag,
                                                                int value);
/* Staged like the int variant. Several changes to the own client can be collected this way and
   sent together by a single vmxclient_flushClientSelfUpdates. */
VMXCLIENT_API unsigned int vmxclient_setClientSelfVariableAsString(uint64 serverConnectionHandlerID, uint64 flag,
                                                                   const char* value);
VMXCLIENT_API unsigned int vmxclient_flushClientSelfUpdates(uint64 serverConnectionHandlerID, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_setChannelVariableAsInt(uint64 serverConnectionHandlerID, uint64 channelID,
                                                             uint64 flag, int value);
VMXCLIENT_API unsigned int vmxclient_setChannelVariableAsUInt64(uint64 serverConnectionHandlerID, uint64 channelID,
                                                                uint64 flag, uint64 value);
VMXCLIENT_API unsigned int vmxclient_setChannelVariableAsString(uint64 serverConnectionHandlerID, uint64 channelID,
                                                                uint64 flag, const char* value);
/* Applies to an existing channel, named by the same channelID as in the setters. Edits staged for
   another channel need a flush of their own with that channel's id. */
VMXCLIENT_API unsigned int vmxclient_flushChannelUpdates(uint64 serverConnectionHandlerID, uint64 channelID,
                                                         const char* returnCode);
/* Used in place of vmxclient_flushChannelUpdates when the staged values describe a new channel. It
   takes the parent instead of a channel id, because the new channel has no id yet, and the id
   given to it is not returned here. */
VMXCLIENT_API unsigned int vmxclient_flushChannelCreation(uint64 serverConnectionHandlerID, uint64 channelParentID,
                                                          const char* returnCode);
/* Has the same parameters as vmxclient_flushChannelCreation, so the compiler will not notice if
   one is called for the other. The callbacks for private channels are registered separately
   through vmxclient_setExtraCallbacks. */
VMXCLIENT_API unsigned int vmxclient_requestCreatePrivateChannel(uint64 serverConnectionHandlerID,
                                                                 uint64 channelParentID, const char* returnCode);

/* ---- offline messages, server requests, property names */
VMXCLIENT_API unsigned int vmxclient_requestMessageAdd(uint64 serverConnectionHandlerID,
                                                       const char* toClientUID, const char* subject,
                                                       const char* message, const char* returnCode);
/* The messageID is not returned by vmxclient_requestMessageAdd; it has to be learned from an
   answer, such as the one to vmxclient_requestMessageList, before a message can be fetched,
   deleted or flagged. */
VMXCLIENT_API unsigned int vmxclient_requestMessageDel(uint64 serverConnectionHandlerID, uint64 messageID,
                                                       const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestMessageGet(uint64 serverConnectionHandlerID, uint64 messageID,
                                                       const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestMessageList(uint64 serverConnectionHandlerID, const char* returnCode);
/* flag is here the new int value for the message's flag and not, as in the variable functions, a
   number that selects a variable. */
VMXCLIENT_API unsigned int vmxclient_requestMessageUpdateFlag(uint64 serverConnectionHandlerID, uint64 messageID,
                                                              int flag, const char* returnCode);
/* The one request here without a return code argument, so its outcome cannot be matched to this
   particular call. The values are read afterwards with the vmxclient_getServerVariableAs
   functions. */
VMXCLIENT_API unsigned int vmxclient_requestServerVariables(uint64 serverConnectionHandlerID);
VMXCLIENT_API unsigned int vmxclient_requestServerConnectionInfo(uint64 serverConnectionHandlerID,
                                                                 const char* returnCode);
/* Unknown names give 0x0604 and all bits set in result. */
VMXCLIENT_API unsigned int vmxclient_getClientPropertyNumberByName(const char* propertyName, uint64* result);
/* An unknown name writes 18446744073709551615 (all 64 bits set) to result although the call fails.
   Test the error code before passing the number on as a flag, and do not count on an earlier value
   surviving in result. */
VMXCLIENT_API unsigned int vmxclient_getChannelPropertyNumberByName(const char* propertyName, uint64* result);
VMXCLIENT_API unsigned int vmxclient_getServerPropertyNumberByName(const char* propertyName, uint64* result);
/* The same look-ups under the names plug-ins know them by: 0x0604 for an
 * unknown name, 0x0709 before vmxclient_initClientLib. */
VMXCLIENT_API unsigned int vmxclient_getClientVariableIDByName(const char* variableName, uint64* result);
/* Belongs to the functions that need an initialised library, so build tables of these numbers
   after vmxclient_initClientLib and not during static initialisation of the program. */
VMXCLIENT_API unsigned int vmxclient_getChannelVariableIDByName(const char* variableName, uint64* result);
VMXCLIENT_API unsigned int vmxclient_getServerVariableIDByName(const char* variableName, uint64* result);
/* The server's id of a local file transfer (0 until the server assigned
 * one); 0x0002 in a build without file transfers. */
VMXCLIENT_API unsigned int vmxclient_getServerTransferID(anyID transferID, anyID* result);

#ifdef __cplusplus
}
#endif

/* The sound and file-transfer functions, so that this one header declares
 * the whole interface. */
#include "vmxclient_filetransfer.h"
#include "vmxclient_sound.h"

#endif /* VMXCLIENT_H */
