// text_pattern.h for the installer program: the matcher is loaded on the
// first pattern from the module the program carries inside itself, so that
// no start binds the matcher's libraries (and the Unicode libraries they
// need) for a run that matches nothing.
#include <cstddef>
#include <mutex>

#include "installer/patterns/text_pattern.h"
#include "platform/embedded_module.h"

// The module's image, put into the program's read-only data by the build
// (text_pattern_image.S).
extern "C" const unsigned char nordaTextPatternImage[];
extern "C" const unsigned char nordaTextPatternImageEnd[];

namespace {

struct Loaded {
    const TextPatternEntry* entry = nullptr;
    std::string failure;
};

const Loaded& load() {
    static Loaded loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::size_t size = std::size_t(nordaTextPatternImageEnd - nordaTextPatternImage);
        void* module = nullptr;
        std::string why;
        if (platform::loadEmbeddedModule(nordaTextPatternImage, size, "norda-text-pattern", &module, &why) !=
            platform::err::Success) {
            loaded.failure = "The regular expression matcher could not be loaded: " + why;
            return;
        }
        using EntryFunction = const TextPatternEntry* (*)();
        auto function = reinterpret_cast<EntryFunction>(platform::embeddedModuleSymbol(module, kTextPatternSymbol));
        const TextPatternEntry* entry = function ? function() : nullptr;
        if (!entry || entry->version != kTextPatternVersion) {
            loaded.failure = "The regular expression matcher could not be loaded: its module is of another build";
            return;
        }
        loaded.entry = entry;
    });
    return loaded;
}

}  // namespace

const TextPatternEntry* textPatterns(std::string* why) {
    const Loaded& loaded = load();
    if (!loaded.entry && why) *why = loaded.failure;
    return loaded.entry;
}
