/*
 * Fills and copies the records that make up a dialog: fields, elements, buttons, tasks, triggers
 * and nested sub-dialogs. The assign methods take plain C strings and store copies of them in the
 * record. An element's text is a heap block with a single owner, made by duplicateText and
 * released through freeOwned, so the element's copy and move operations are written out by hand.
 * DialogDescriptor::copyFrom copies a dialog with all its tables and shares its reference-counted
 * parts, while DialogFieldDescriptor::copyFrom rebuilds a field's strings so that the copy can be
 * used on another thread.
 */
#include "installer/core/dialog_records.h"

#include <cstring>

#include "installer/core/installer_ui.h"

DlgCondition::~DlgCondition() = default;

// Adds the text as a detail line; a null front end or a null text makes the call do nothing.
void DlgCondition::report(InstallerUI* ui, const char* text) {
    if (ui && text) ui->addDetail(text, true);
}

namespace {

// A heap copy of the text for an element's owned text; null for null, and
// null when memory ran out (the caller reports that).
char* duplicateText(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    // One byte more than the length, so the copy below takes the terminator along: "abc" has
    // length 3 and needs 4 bytes, and an empty text still gets a block of 1.
    char* copy = static_cast<char*>(memAlloc(length + 1));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// DialogFieldDescriptor

void DialogFieldDescriptor::assign(const char* labelText, const char* nameText, const char* contentText,
                                   const char* conditionText, const char* descriptionText, const char* enableText,
                                   const char* validationText, const char* tooltipText, const char* styleText) {
    copyFixedText(label, labelText);
    copyFixedText(name, nameText);
    copyFixedText(content, contentText);
    copyFixedText(condition, conditionText);
    copyFixedText(description, descriptionText);
    copyFixedText(enable, enableText);
    copyFixedText(validationVariable, validationText);
    // Fresh copies: a front end's private copy must not share a block that
    // the worker thread's records hold (reference counts are not atomic).
    tooltip = RefString::fromCString(tooltipText);
    style = RefString::fromCString(styleText);
}

// Gives a field that shares no tooltip, style, validCondition or invalidText block with its
// source, which a plain assignment of those strings would do.
void DialogFieldDescriptor::copyFrom(const DialogFieldDescriptor& other) {
    if (this == &other) return;
    assign(other.label, other.name, other.content, other.condition, other.description, other.enable,
           other.validationVariable, other.tooltip.c_str(), other.style.c_str());
    // The members from here on are not parameters of assign, so they are carried over one by one;
    // a member added to the record needs its own line here.
    validCondition = RefString::fromCString(other.validCondition.c_str());
    invalidText = RefString::fromCString(other.invalidText.c_str());
    pathsUnder = other.pathsUnder;
    type = other.type;
    layout = other.layout;
}

// ---------------------------------------------------------------------------
// ElementDescriptor

ElementDescriptor::ElementDescriptor(const ElementDescriptor& other)
    : type(other.type),
      name(other.name),
      condition(other.condition),
      details(other.details),
      text(duplicateText(other.text)),
      layout(other.layout) {}

// Takes over the source's text block instead of duplicating it.
ElementDescriptor::ElementDescriptor(ElementDescriptor&& other) noexcept
    : type(other.type),
      name(std::move(other.name)),
      condition(std::move(other.condition)),
      details(std::move(other.details)),
      text(other.text),
      layout(other.layout) {
    // Without this both destructors would free the same block.
    other.text = nullptr;
}

// The new text is duplicated before the old one is freed. If memory runs out, text ends as null
// while the other members are still copied.
ElementDescriptor& ElementDescriptor::operator=(const ElementDescriptor& other) {
    if (this == &other) return *this;
    char* copy = duplicateText(other.text);
    freeOwned(text);
    text = copy;
    type = other.type;
    name = other.name;
    condition = other.condition;
    details = other.details;
    layout = other.layout;
    return *this;
}

// The self check matters: moving an element onto itself would free its text and leave null.
ElementDescriptor& ElementDescriptor::operator=(ElementDescriptor&& other) noexcept {
    if (this == &other) return *this;
    freeOwned(text);
    text = other.text;
    other.text = nullptr;
    type = other.type;
    name = other.name;
    condition = other.condition;
    details = other.details;
    layout = other.layout;
    return *this;
}

ElementDescriptor::~ElementDescriptor() { freeOwned(text); }

// The result speaks for the element's text alone; on false, name, condition and details have
// already been replaced.
bool ElementDescriptor::assign(const char* nameText, const char* conditionText, const char* detailsText,
                               const char* value) {
    copyFixedText(name, nameText);
    copyFixedText(condition, conditionText);
    copyFixedText(details, detailsText);
    return setText(value);
}

// Copying before freeing lets value point into the current text. A null value clears the text and
// returns true; false means that memory ran out, and the old text is gone then too.
bool ElementDescriptor::setText(const char* value) {
    char* copy = duplicateText(value);
    freeOwned(text);
    text = copy;
    return copy || !value;
}

// ---------------------------------------------------------------------------
// ButtonDescriptor, TaskDescriptor, TriggerDescriptor

void ButtonDescriptor::assign(const char* labelText, const char* conditionText, const char* enableText,
                              const char* actionText) {
    copyFixedText(label, labelText);
    copyFixedText(condition, conditionText);
    copyFixedText(enableCondition, enableText);
    copyFixedText(action, actionText);
}

void TaskDescriptor::assign(const char* nameText, const char* current, const char* finish, const char* unreached,
                            const char* show, const char* enable) {
    copyFixedText(name, nameText);
    copyFixedText(currentLabel, current);
    copyFixedText(finishLabel, finish);
    copyFixedText(unreachedLabel, unreached);
    // Only the first 199 bytes of a show condition are kept, although the
    // field has room for more: readers of the record rely on that bound.
    copyBounded(showCondition, show, 200);
    copyFixedText(enableCondition, enable);
}

void TriggerDescriptor::assign(const char* variableText, const char* valueText, const char* conditionText) {
    copyFixedText(variable, variableText);
    copyFixedText(value, valueText);
    copyFixedText(condition, conditionText);
}

// ---------------------------------------------------------------------------
// DialogDescriptor

DialogDescriptor::DialogDescriptor(const char* nameText, int node, int w, int h, Colour bg, Colour fg,
                                   uint32_t dialogFlags, const char* conditionExpression, const char* autoText,
                                   const char* aliasText)
    : nodeIndex(node),
      width(w),
      height(h),
      background(bg),
      foreground(fg),
      flags(dialogFlags),
      autoCondition(RefString::fromCString(autoText)),
      installerAlias(RefString::fromCString(aliasText)) {
    // The condition object is not set here, only the expression's text; handleSpecialDialog
    // creates the object when it enters a dialog such as AttachUSB.
    setNames(nameText, conditionExpression);
}

void DialogDescriptor::setNames(const char* nameText, const char* conditionExpression) {
    copyFixedText(name, nameText);
    copyFixedText(conditionText, conditionExpression);
}

void DialogDescriptor::copyFrom(const DialogDescriptor& other) {
    if (this == &other) return;
    nodeIndex = other.nodeIndex;
    width = other.width;
    height = other.height;
    background = other.background;
    foreground = other.foreground;
    flags = other.flags;
    // Both dialogs now point at the same condition object. The two strings below are shared as
    // well, so unlike a copied field this copy is not independent of its source's thread.
    condition = other.condition;
    autoCondition = other.autoCondition;
    installerAlias = other.installerAlias;
    // The tables' copies copy record by record: fields, triggers and
    // retained names share their RefStrings, elements duplicate their text,
    // sub-dialogs recurse through this function.
    fields = other.fields;
    elements = other.elements;
    buttons = other.buttons;
    tasks = other.tasks;
    subDialogs = other.subDialogs;
    triggers = other.triggers;
    retained = other.retained;
    setNames(other.name, other.conditionText);
}
