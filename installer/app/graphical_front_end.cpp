/*
 * Loads the graphical module embedded in the program's own data on first request and hands out the
 * entry table it exports. The outcome, success or failure, is kept, so a failed load is not
 * retried. Startup messages go through that table, or to stderr when there is none.
 */
#include "installer/app/graphical_front_end.h"

#include <cstddef>
#include <cstdio>
#include <mutex>

#include "installer/ui/gui/gui_module.h"
#include "platform/embedded_module.h"

// The module's image, put into the program's read-only data by the build
// (norda_gui_module_image.S).
extern "C" const unsigned char nordaGraphicalFrontEndImage[];
extern "C" const unsigned char nordaGraphicalFrontEndImageEnd[];

namespace {

struct Loaded {
    const GraphicalFrontEndEntry* entry = nullptr;
    std::string failure;
};

const Loaded& load() {
    static Loaded loaded;
    static std::once_flag once;
    // Concurrent first callers block here until the load finishes, so none reads a half-written
    // result. The early returns also count as done.
    std::call_once(once, [] {
        const std::size_t size = std::size_t(nordaGraphicalFrontEndImageEnd - nordaGraphicalFrontEndImage);
        void* module = nullptr;
        std::string why;
        if (platform::loadEmbeddedModule(nordaGraphicalFrontEndImage, size, "norda-graphical-front-end", &module,
                                         &why) != platform::err::Success) {
            loaded.failure = "The graphical front end could not be loaded: " + why;
            return;
        }
        using EntryFunction = const GraphicalFrontEndEntry* (*)();
        auto function = reinterpret_cast<EntryFunction>(platform::embeddedModuleSymbol(module, kGraphicalFrontEndSymbol));
        const GraphicalFrontEndEntry* entry = function ? function() : nullptr;
        // A missing symbol leaves entry null and gets the same message as a version mismatch. The
        // version is checked before the table is published to callers.
        if (!entry || entry->version != kGraphicalFrontEndVersion) {
            loaded.failure = "The graphical front end could not be loaded: its module is of another build";
            return;
        }
        loaded.entry = entry;
    });
    return loaded;
}

}  // namespace

const GraphicalFrontEndEntry* graphicalFrontEnd(std::string* why) {
    const Loaded& loaded = load();
    // On success the caller's string is left untouched.
    if (!loaded.entry && why) *why = loaded.failure;
    return loaded.entry;
}

void showGraphicalStartupMessage(const char* text, const char* title) {
    std::string why;
    if (const GraphicalFrontEndEntry* entry = graphicalFrontEnd(&why)) return entry->showStartupMessage(text, title);
    // The title is dropped here; a null text prints as an empty line after the reason.
    std::fprintf(stderr, "%s\n%s\n", why.c_str(), text ? text : "");
    std::fflush(stderr);
}
