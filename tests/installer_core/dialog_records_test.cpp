/*
 * Builds dialog records in memory, without a package or a front end, and reads their fields back.
 * Two tests cover what a single record holds, after long texts were assigned and when fresh. The
 * other three copy records and then compare addresses: equal pointers or equal block() results
 * mean shared storage, different ones mean a separate buffer. Conditions and the reference-counted
 * texts are shared by a dialog copy, while element texts and nested tables are duplicated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "installer/core/dialog_records.h"

namespace {

// A condition that counts how many of its kind are alive.
class CountedCondition : public DlgCondition {
public:
    explicit CountedCondition(int* alive) : alive_(alive) { ++*alive_; }
    ~CountedCondition() override { --*alive_; }
    // Ignores both arguments, so the sharing test can call it with null pointers.
    int check(Installer*, InstallerUI*) override { return 1; }

private:
    // Borrowed: the int has to outlive the conditions that point to it, as the destructor still
    // writes to it.
    int* alive_;
};

TEST(DialogRecords, FixedTextsAreCutToCapacityMinusOne) {
    // Each text is longer than the limit it is used against (300 over 199, 600 over 511, 250 over
    // 199, 3000 over 2047), so an uncut copy would show.
    const std::string label(300, 'L');
    const std::string condition(600, 'C');
    const std::string show(250, 'S');
    const std::string action(3000, 'A');

    DialogFieldDescriptor field;
    field.assign(label.c_str(), "VAR", nullptr, condition.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    // Comparing with the prefix proves that the start of the text is kept, not just that the
    // length is right.
    EXPECT_EQ(std::string(field.label), label.substr(0, 199));
    EXPECT_EQ(std::string(field.condition), condition.substr(0, 511));
    EXPECT_STREQ(field.content, "");  // null stored empty
    // Unlike the fixed arrays, a reference-counted text given as null stays null instead of
    // becoming an empty string.
    EXPECT_TRUE(field.tooltip.isNull());
    EXPECT_TRUE(field.style.isNull());

    TaskDescriptor task;
    task.assign("Task", nullptr, nullptr, nullptr, show.c_str(), condition.c_str());
    // The 250 characters would fit into 512 bytes, so 199 can only come from the smaller limit
    // that assign applies to this field.
    EXPECT_EQ(std::strlen(task.showCondition), 199u);  // although the field holds 512
    EXPECT_EQ(std::strlen(task.enableCondition), 511u);

    ButtonDescriptor button;
    button.assign(label.c_str(), nullptr, nullptr, action.c_str());
    EXPECT_EQ(std::strlen(button.label), 199u);
    EXPECT_EQ(std::strlen(button.action), 2047u);

    TriggerDescriptor trigger;
    // The temporary string is destroyed at the end of this statement, so the checks below also
    // depend on assign having copied the characters.
    trigger.assign(std::string(2000, 'v').c_str(), "x", nullptr);
    EXPECT_EQ(std::strlen(trigger.variable), 1023u);
    EXPECT_STREQ(trigger.condition, "");

    DialogDescriptor dialog(std::string(250, 'n').c_str(), 3, 100, 50, 1, 2, 0, condition.c_str(), nullptr,
                            nullptr);
    EXPECT_EQ(std::strlen(dialog.name), 199u);
    EXPECT_EQ(std::strlen(dialog.conditionText), 511u);
    EXPECT_TRUE(dialog.autoCondition.isNull());
}

TEST(DialogRecords, FreshRecordsHaveTheirDefaults) {
    DialogDescriptor dialog;
    EXPECT_EQ(dialog.width, 760);
    EXPECT_EQ(dialog.height, 520);
    EXPECT_EQ(dialog.background, kColourUnset);
    EXPECT_EQ(dialog.foreground, kColourUnset);
    EXPECT_EQ(dialog.flags, 0u);
    EXPECT_FALSE(dialog.condition);
    EXPECT_EQ(dialog.fields.step, -1);  // grown by doubling
    EXPECT_EQ(dialog.subDialogs.step, -1);
    EXPECT_EQ(dialog.retained.step, 100);

    DialogFieldDescriptor field;
    ElementDescriptor element;
    ButtonDescriptor button;
    // The three kinds of record embed the same layout type, so one loop can check its defaults in
    // all of them.
    for (const ElementLayout* layout : {&field.layout, &element.layout, &button.layout}) {
        for (Colour c : layout->colours) EXPECT_EQ(c, 0x00FFFFFFu);
        EXPECT_EQ(layout->fontSize, -1);
        EXPECT_EQ(layout->x + layout->y + layout->w + layout->h + layout->styleFlags + layout->alignPositionX, 0);
    }
    EXPECT_EQ(field.type, 0);
    EXPECT_EQ(element.text, nullptr);
    TaskDescriptor task;
    EXPECT_EQ(task.state, 0);
    TriggerDescriptor trigger;
    EXPECT_TRUE(trigger.text.isNull());
    EXPECT_EQ(trigger.updateList, 0);
}

TEST(DialogRecords, CopiedDialogsShareTheirConditionUntilTheLastGoes) {
    int alive = 0;
    // Both dialogs live on the heap so that the test decides which one is destroyed first.
    auto* original = new DialogDescriptor("Close", 1, 760, 520, kColourUnset, kColourUnset, 0, "", nullptr, nullptr);
    original->condition = SharedPtr<DlgCondition>(new CountedCondition(&alive));
    auto* copy = new DialogDescriptor;
    copy->copyFrom(*original);
    EXPECT_EQ(copy->condition.get(), original->condition.get());
    EXPECT_EQ(alive, 1);

    delete original;
    // Asserted rather than expected: if the condition had died with the original, the call below
    // would use freed memory.
    ASSERT_EQ(alive, 1);
    EXPECT_EQ(copy->condition->check(nullptr, nullptr), 1);  // still usable
    delete copy;
    EXPECT_EQ(alive, 0);
}

TEST(DialogRecords, CopyingAnElementDuplicatesItsText) {
    ElementDescriptor element;
    ASSERT_TRUE(element.assign("Name", "1", "d", "body text"));
    auto* copy = new ElementDescriptor(element);
    // Stops the test if the buffer is shared, because deleting the copy would then free the text
    // that is read afterwards.
    ASSERT_NE(copy->text, element.text);
    delete copy;
    EXPECT_STREQ(element.text, "body text");

    ElementDescriptor assigned;
    assigned = element;
    assigned.setText("changed");
    EXPECT_STREQ(element.text, "body text");
    EXPECT_STREQ(assigned.name, "Name");
}

TEST(DialogRecords, DialogCopyIsDeepForTablesAndSharesTexts) {
    // Width, height and background differ from the defaults of a fresh record, so a field that
    // copyFrom left out would keep, say, 760 instead of 800 and be noticed.
    DialogDescriptor source("Tasks", 7, 800, 600, 0xFF0000FF, kColourUnset, DialogFlags::HasSubDialogs, "[A]=1",
                            "[B]", "emb");
    ElementDescriptor element;
    element.assign("Destfilelist", "", "", "lines");
    element.type = ElementType::List;
    ASSERT_TRUE(source.elements.append(element));
    DialogFieldDescriptor field;
    field.assign("Label", "VAR", "", "", "", "", "", "tip", "style");
    ASSERT_TRUE(source.fields.append(field));
    TriggerDescriptor trigger;
    trigger.assign("V", "1", "");
    trigger.text = RefString::fromCString("replacement");
    ASSERT_TRUE(source.triggers.append(trigger));
    ASSERT_TRUE(source.retained.append(RefString::fromCString("Logo")));
    DialogDescriptor sub("Sub", 8, 760, 520, kColourUnset, kColourUnset, 0, "", nullptr, nullptr);
    ASSERT_TRUE(sub.elements.append(element));
    ASSERT_TRUE(source.subDialogs.append(sub));

    DialogDescriptor copy;
    copy.copyFrom(source);
    EXPECT_STREQ(copy.name, "Tasks");
    EXPECT_STREQ(copy.conditionText, "[A]=1");
    EXPECT_EQ(copy.nodeIndex, 7);
    EXPECT_EQ(copy.width, 800);
    EXPECT_EQ(copy.background, 0xFF0000FFu);
    EXPECT_EQ(copy.flags, DialogFlags::HasSubDialogs);
    EXPECT_EQ(copy.autoCondition.block(), source.autoCondition.block());
    EXPECT_EQ(copy.installerAlias.block(), source.installerAlias.block());
    ASSERT_EQ(copy.elements.count, 1);
    EXPECT_NE(copy.elements[0].text, source.elements[0].text);
    EXPECT_STREQ(copy.elements[0].text, "lines");
    EXPECT_EQ(copy.fields[0].tooltip.block(), source.fields[0].tooltip.block());
    EXPECT_EQ(copy.triggers[0].text.block(), source.triggers[0].text.block());
    EXPECT_EQ(copy.retained[0].block(), source.retained[0].block());
    ASSERT_EQ(copy.subDialogs.count, 1);
    EXPECT_STREQ(copy.subDialogs[0].name, "Sub");
    // The sub-dialog's element has its own buffer too, so the deep copy reaches down through
    // nested dialogs.
    EXPECT_NE(copy.subDialogs[0].elements[0].text, source.subDialogs[0].elements[0].text);

    // Self-copy changes nothing.
    copy.copyFrom(copy);
    EXPECT_STREQ(copy.elements[0].text, "lines");

    // A front end's private field copy owns fresh texts.
    DialogFieldDescriptor mine;
    // Copying a field by itself differs from copying the whole dialog: above, the copied tooltip
    // kept the source's block, here it gets a new one with the same text.
    mine.copyFrom(source.fields[0]);
    EXPECT_NE(mine.tooltip.block(), source.fields[0].tooltip.block());
    EXPECT_STREQ(mine.style.c_str(), "style");
    EXPECT_STREQ(mine.name, "VAR");
}

}  // namespace
