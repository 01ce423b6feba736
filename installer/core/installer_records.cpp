/*
 * Frees the cached descriptions, which the map holds as bare pointers.
 */
#include "installer/core/installer_records.h"

#include "common/xml_document.h"

void XMLDocumentCache::clear() noexcept {
    documents.forEach([](const char*, PXML*& document) {
        delete document;
        document = nullptr;
    });
    // Comes last: the loop reaches the documents through these entries.
    documents.freeAll();
}
