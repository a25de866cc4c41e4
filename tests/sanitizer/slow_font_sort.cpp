// Preloaded into a PDF test of the sanitizer build: every font sort of fontconfig takes a
// while longer, as on a busy machine, so that pango's worker threads still hold their font
// sets when the test process ends. The leak check must pass all the same.
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) FcFontSet* FcFontSetSort(FcConfig* config, FcFontSet** sets,
                                                                           int nsets, FcPattern* p, FcBool trim,
                                                                           FcCharSet** csp, FcResult* result) {
  using Sort = FcFontSet* (*)(FcConfig*, FcFontSet**, int, FcPattern*, FcBool, FcCharSet**, FcResult*);
  static const auto real = reinterpret_cast<Sort>(dlsym(RTLD_NEXT, "FcFontSetSort"));
  FcFontSet* sorted = real(config, sets, nsets, p, trim, csp, result);
  usleep(300 * 1000);
  return sorted;
}
