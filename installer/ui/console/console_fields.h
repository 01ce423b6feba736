// Console fields: the text-console forms of the dialog input fields.
//
// The console front end makes one per field of a dialog, runs it once and
// deletes it. Each checks the field's condition, puts one question to the
// input provider with the variable's current and default values as
// defaults, and stores the answer in the field's variable. Six field types
// have a console form (makeConsoleField gives null for the others).
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/error.h"
#include "common/strings.h"
#include "installer/core/installer.h"
#include "installer/ui/frontend/input_provider.h"

namespace ConsoleInterface {

class ConsoleField {
public:
    virtual ~ConsoleField() = default;
    // 1 when the field's condition held and the question was put, 0 when
    // the field was skipped, -1 when its answer was refused where no other
    // can be had (the run is to end as failed).
    virtual int run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) = 0;
};

// Directory (30): a path, echoed; stored normalised (folder_rule.h). A
// refused answer is answered with the reason and the question put again.
class DirectoryField final : public ConsoleField {
public:
    int run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) override;
};
// CheckBox (31): "no" or "yes"; stored "0", "1" ("-1" when interrupted).
class CheckboxField final : public ConsoleField {
public:
    int run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) override;
};
// RadioButtons (32): a numbered choice; stored as the index from 0.
class RadioField final : public ConsoleField {
public:
    int run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) override;
};
// EditBox (36): a text, echoed; stored trimmed.
class PlainTextField final : public ConsoleField {
public:
    int run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) override;
};
// Password (37): a text, not echoed; stored as typed.
class PasswordField final : public ConsoleField {
public:
    int run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) override;
};
// DiskSpace (38): no question; the free and required space per disk.
class DiskSpaceField final : public ConsoleField {
public:
    int run(const DialogFieldDescriptor& field, InputProvider& provider, Installer& installer) override;
};

// The console field for a field type; null when the type has none.
ConsoleField* makeConsoleField(int type);

}  // namespace ConsoleInterface
