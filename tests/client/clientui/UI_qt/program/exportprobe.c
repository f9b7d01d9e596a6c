/* Loaded into the real program file with LD_PRELOAD: before main() runs,
 * looks up the codec functions the program offers to what it loads, the way
 * a plug-in finds them (dlsym in the process's global scope), writes where
 * each was found and ends the process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void probeExports(void) {
    const char* out = getenv("VMX_EXPORT_PROBE_OUT");
    if (out == NULL) return;
    static const char* const names[] = {
        "vmxcelt_celt_decode",         "vmxcelt_celt_encode",          "vmxcelt_celt_mode_create",
        "vmxcelt_celt_mode_destroy",   "vmxcelt_celt_decoder_create_custom", "vmxcelt_celt_decoder_destroy",
        "vmxcelt_celt_encoder_create_custom", "vmxcelt_celt_encoder_destroy", "vmxcelt_celt_encoder_reset",
        "opus_decode",                 "opus_encode",                  "opus_decoder_create",
        "opus_encoder_create",         "opus_encoder_ctl",             "opus_decoder_destroy",
    };
    FILE* f = fopen(out, "w");
    if (f == NULL) _exit(3);
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        void* p = dlsym(RTLD_DEFAULT, names[i]);
        Dl_info info;
        const char* where = "-";
        if (p != NULL && dladdr(p, &info) != 0 && info.dli_fname != NULL) where = info.dli_fname;
        fprintf(f, "%s %s\n", names[i], p != NULL ? where : "missing");
    }
    fclose(f);
    _exit(0);
}
