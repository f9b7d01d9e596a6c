/*
 * Binary interface between the client and its sound backend libraries.
 *
 * A backend is a shared object in the "soundbackends" folder below the
 * program folder that exports the fifteen vmxsoundbackend_ functions below
 * with C linkage. Nothing but these plain records and function pointers
 * crosses the boundary, so backends may be built with any compiler.
 */
#ifndef VMX_SOUNDBACKENDS_VMXSOUNDBACKEND_H
#define VMX_SOUNDBACKENDS_VMXSOUNDBACKEND_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Default visibility keeps these functions in the dynamic symbol table even when a backend is
   built with hidden visibility. Without it, looking the names up in the loaded library would fail. */
#define VMXSOUNDBACKEND_EXPORT __attribute__((visibility("default")))

/* The only interface version the client accepts. */
#define VMXSOUNDBACKEND_VERSION 1u

/* Backend mode numbers (the client's mode index plus one). */
#define VMXSOUNDBACKEND_MODE_PLAYBACK 1u
/* The numbers are the client's indexes shifted by one: index 0 becomes 1 for playback and index 1
   becomes 2 for capture, so zero names no mode here. */
#define VMXSOUNDBACKEND_MODE_CAPTURE 2u

/* Device-event callback: events and values. */
#define VMXSOUNDBACKEND_EVENT_DEFAULT_CHANGED 1u /* value: the backend mode */
#define VMXSOUNDBACKEND_EVENT_STATE_CHANGED 4u
#define VMXSOUNDBACKEND_STATE_ADDED 1
#define VMXSOUNDBACKEND_STATE_REMOVED 2
/* The same number 4 is also the state-changed event. Which one is meant depends on the callback
   parameter it arrives in, event or value, so the two sets must not be mixed. */
#define VMXSOUNDBACKEND_STATE_UNPLUGGED 4
#define VMXSOUNDBACKEND_STATE_NEEDS_REOPEN 8

/* Result of openDevice when the device is held by someone else. */
#define VMXSOUNDBACKEND_ERROR_BUSY (-16)

/* The offsets hold for 8-byte pointers: version takes bytes 0 to 3, four bytes of padding follow,
   and name starts at 8. The assertions at the end of the header stop a C++ build where this
   differs. The getter hands out a const pointer and there is no release call, so the caller has
   nothing to free. */
typedef struct SoundBackendInfo {
    uint32_t version;              /* offset 0 */
    const char* name;              /* offset 8: identity text, the mode name */
    int32_t priority;              /* offset 16: lowest wins the default mode */
    uint8_t hasDefaultDeviceEntry; /* offset 20 */
    uint8_t acceptsUnlistedDevices;/* offset 21 */
} SoundBackendInfo;

/* An id of 248 bytes starting at offset 8 ends exactly at 256, where the name begins. The limit
   therefore cannot grow without moving name. */
#define VMXSOUNDBACKEND_MAX_ID_BYTES 248
#define VMXSOUNDBACKEND_MAX_NAME_BYTES 255

/* Both texts are measured by their length bytes. A reader must take idLength bytes of id and not
   look for a terminator. idLength could express up to 255, more than the id array holds, so
   whoever fills the record must cap it at 248. */
typedef struct SoundBackendDeviceRecord {
    uint8_t idLength;   /* offset 0 */
    uint8_t nameLength; /* offset 1 */
    /* Fills the gap after the two length bytes: 1 + 1 + 6 = 8, the offset of id. */
    uint8_t reserved[6];
    char id[VMXSOUNDBACKEND_MAX_ID_BYTES]; /* offset 8, not NUL-terminated */
    /* One byte larger than the longest name, 255 bytes, which is also the largest value nameLength
       can express. */
    char name[256];                        /* offset 256, up to 255 bytes */
} SoundBackendDeviceRecord;

/* frameCount counts frames, not bytes: 480 frames of 16-bit stereo take 480 * 2 * 2 = 1920 bytes
   at samples. The explicit reserved word puts the pointer at offset 8 without relying on padding. */
typedef struct SoundDataBlock {
    uint32_t m_Context; /* offset 0 */
    uint32_t reserved;
    void* samples;      /* offset 8: interleaved frames in the stream's format */
    int32_t frameCount; /* offset 16 */
} SoundDataBlock;

/* No length comes with deviceId here or in the calls below, so it has to be NUL-terminated, unlike
   the id in a device record. Turning a record's id into such a string takes a copy of idLength
   bytes plus a terminator, up to 249 bytes. */
typedef void (*SoundBackendDeviceEventFn)(void* context, uint32_t event, const char* deviceId, int32_t value);
/* The block is not const, unlike the blocks of the capture callback, because here the sound
   travels from the client to the backend. */
typedef uint32_t (*SoundBackendPlaybackFn)(void* context, const char* deviceId, SoundDataBlock* block);
/* Captured sound and echo arrive as two separate blocks in one call, each with its own context,
   sample pointer and frame count. */
typedef void (*SoundBackendCaptureFn)(void* context, const char* deviceId, const SoundDataBlock* captured,
                                      const SoundDataBlock* echo);
typedef void (*SoundBackendLogFn)(void* context, const char* text, const char* message, int32_t level);

/* Exactly five pointer-sized members, which an assertion below checks. Adding or reordering
   members changes the binary contract with backends that are already built. */
typedef struct SoundBackendCallbacks {
    void* context; /* passed back as the first argument of every callback */
    SoundBackendDeviceEventFn onDeviceEvent;
    SoundBackendPlaybackFn onPlaybackData;
    SoundBackendCaptureFn onCaptureData;
    SoundBackendLogFn onLogMessage;
} SoundBackendCallbacks;

/* The user pointer belongs to one enumeration call and is separate from the context in the
   callback block. */
typedef void (*SoundBackendEnumFn)(const SoundBackendDeviceRecord* record, void* user);

/* The exported functions, in the order the client resolves them. */
typedef int32_t (*vmxsoundbackend_isSupported_t)(void);
/* These pointer types must stay identical to the prototypes further down. A symbol looked up at
   run time carries no type, so the compiler cannot notice when a signature is changed in one place
   only. */
typedef const SoundBackendInfo* (*vmxsoundbackend_getInfo_t)(void);
typedef int32_t (*vmxsoundbackend_lockDSP_t)(void* handle);
typedef int32_t (*vmxsoundbackend_unlockDSP_t)(void* handle);
/* Delivers the handle through its first argument; the calls that take a void* handle need that
   value. The support query, the info getter and the error text getter take none. */
typedef int32_t (*vmxsoundbackend_initialize_t)(void** handle, const SoundBackendCallbacks* callbacks);
typedef int32_t (*vmxsoundbackend_finalize_t)(void* handle);
typedef int32_t (*vmxsoundbackend_enumDevices_t)(void* handle, uint32_t mode, SoundBackendEnumFn fn, void* user);
typedef int32_t (*vmxsoundbackend_getDefaultDevice_t)(void* handle, uint32_t mode, SoundBackendDeviceRecord* record);
typedef int32_t (*vmxsoundbackend_getErrorString_t)(int32_t error, const char** text);
/* The four format values go by address, so the call can change them and the caller has to read
   them again afterwards. Open, start, stop and close all name a stream by the same three values:
   mode, deviceId and context. */
typedef int32_t (*vmxsoundbackend_openDevice_t)(void* handle, uint32_t mode, const char* deviceId, uint32_t context,
                                                 uint32_t* channels, uint32_t* bitsPerSample, uint32_t* sampleRate,
                                                 uint32_t* speakerMask);
typedef int32_t (*vmxsoundbackend_closeDevice_t)(void* handle, uint32_t mode, const char* deviceId, uint32_t context);
typedef int32_t (*vmxsoundbackend_startDevice_t)(void* handle, uint32_t mode, const char* deviceId, uint32_t context);
typedef int32_t (*vmxsoundbackend_stopDevice_t)(void* handle, uint32_t mode, const char* deviceId, uint32_t context);
/* Hands back a format and an echo context by address, but no speaker mask, unlike opening a
   device. */
typedef int32_t (*vmxsoundbackend_associateAECDevice_t)(void* handle, const char* captureDeviceId,
                                                        const char* playbackDeviceId, uint32_t captureContext,
                                                        uint32_t* channels, uint32_t* bitsPerSample,
                                                        uint32_t* sampleRate, uint32_t* echoContext);
typedef int32_t (*vmxsoundbackend_waitForClosedDevices_t)(void* handle);

/* Because these have C linkage, a backend that includes this header and defines one of them with
   other parameters fails to compile instead of exporting a mismatched function. */
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_isSupported(void);
VMXSOUNDBACKEND_EXPORT const SoundBackendInfo* vmxsoundbackend_getInfo(void);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_lockDSP(void* handle);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_unlockDSP(void* handle);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_initialize(void** handle, const SoundBackendCallbacks* callbacks);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_finalize(void* handle);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_enumDevices(void* handle, uint32_t mode, SoundBackendEnumFn fn,
                                                           void* user);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_getDefaultDevice(void* handle, uint32_t mode,
                                                                SoundBackendDeviceRecord* record);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_getErrorString(int32_t error, const char** text);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_openDevice(void* handle, uint32_t mode, const char* deviceId,
                                                          uint32_t context, uint32_t* channels,
                                                          uint32_t* bitsPerSample, uint32_t* sampleRate,
                                                          uint32_t* speakerMask);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_closeDevice(void* handle, uint32_t mode, const char* deviceId,
                                                           uint32_t context);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_startDevice(void* handle, uint32_t mode, const char* deviceId,
                                                           uint32_t context);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_stopDevice(void* handle, uint32_t mode, const char* deviceId,
                                                          uint32_t context);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_associateAECDevice(void* handle, const char* captureDeviceId,
                                                                  const char* playbackDeviceId,
                                                                  uint32_t captureContext, uint32_t* channels,
                                                                  uint32_t* bitsPerSample, uint32_t* sampleRate,
                                                                  uint32_t* echoContext);
VMXSOUNDBACKEND_EXPORT int32_t vmxsoundbackend_waitForClosedDevices(void* handle);

#ifdef __cplusplus
} /* extern "C" */

/* The layout checks sit inside the C++ condition, so a backend written in C is built without them. */
static_assert(offsetof(SoundBackendInfo, name) == 8, "info record layout");
static_assert(offsetof(SoundBackendInfo, priority) == 16, "info record layout");
static_assert(offsetof(SoundBackendInfo, hasDefaultDeviceEntry) == 20, "info record layout");
static_assert(offsetof(SoundBackendInfo, acceptsUnlistedDevices) == 21, "info record layout");
/* 8 bytes of header, 248 of id and 256 of name make 512, with no padding at the end. */
static_assert(sizeof(SoundBackendDeviceRecord) == 512, "device record is 512 bytes");
static_assert(offsetof(SoundBackendDeviceRecord, id) == 8, "device record layout");
static_assert(offsetof(SoundBackendDeviceRecord, name) == 256, "device record layout");
static_assert(offsetof(SoundDataBlock, samples) == 8, "data block layout");
static_assert(offsetof(SoundDataBlock, frameCount) == 16, "data block layout");
static_assert(sizeof(SoundBackendCallbacks) == 5 * sizeof(void*), "callback block is five words");
#endif

#endif
