/*
 * Keeps a tree of keys and typed values in one database per hive and serves it through handles. A
 * path is first turned by locate into its place in the hive, and walk or walkCreate then follow
 * that place row by row inside a store transaction. Within the transaction refresh comes first: it
 * compares the handle's generation with the hive's and, when they differ, drops the cached lists
 * and looks the key up again. Enumerations and value queries reuse those lists while the
 * generation stands. The four roots are static handles shared by their users; an opened handle
 * belongs to its caller until closeKey.
 */
#include "platform/registry.h"

#include <memory>

#include "platform/fault_injection.h"
#include "platform/store_database.h"

namespace platform::registry {

// A value as a handle last read it. Not file-local: the handle, which the
// header declares, holds a list of them.
struct CachedValue {
    std::string name;
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;
};

namespace {

// Neither constant meets a real row: SQLite numbers an INTEGER PRIMARY KEY from 1 upwards when the
// insert gives no id, as the one in walkCreate does.
constexpr std::int64_t kTop = 0;        // the hive's top key (no row of its own)
constexpr std::int64_t kMissing = -1;   // a key that does not exist

}  // namespace

// The state behind a key in use. What identifies the key is its place (located); the row id is
// only where that place was last found and counts for the generation beside it. So a handle whose
// key was deleted and made again under the same path finds the new row at its next refresh.
struct KeyHandle {
    bool root = false;
    Root rootId = Root::LocalMachine;
    std::vector<std::string> path;     // components below the root, as given
    // The rights asked for when the handle was made, plus a View32 taken over from its base.
    std::uint32_t access = 0;
    std::vector<std::string> located;  // where the key lives in its hive (see locate)
    // What was last read through this handle, true while the hive's
    // generation stays the same.
    std::uint64_t generation = 0;
    // kMissing before the first lookup and also when the lookup found no such key, so it may be
    // judged only after refresh.
    std::int64_t id = kMissing;
    // A flag of its own, because an empty list is a complete answer for a key without sub-keys.
    bool haveChildren = false;
    std::vector<std::string> children;
    bool haveValues = false;
    std::vector<CachedValue> values;
};

namespace {

// ---- names -----------------------------------------------------------------

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Only A to Z are matched without regard to case, as in fold. Both must keep the same rule:
    // cached values are compared here, stored ones by their folded column, and the two ways must
    // agree on which names are equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The form under which a name is filed and compared: upper case. Sub-keys
// enumerate sorted by it, so '_' and the other characters between 'Z' and
// 'a' sort after the letters, as callers that enumerate keys expect.
std::string fold(std::string_view s) {
    // "Path_a" is filed as "PATH_A". Bytes outside ASCII stay as they are, so two names that
    // differ only in the case of an accented letter are two names. A change here would no longer
    // match the folded names already stored in a hive.
    std::string out(s);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 'a' + 'A');
    }
    return out;
}

// Splits a key path at backslashes ('/' is an ordinary character of a key
// name). Empty components (doubled or trailing separators) are dropped.
std::vector<std::string> splitKeyPath(std::string_view path) {
    // "A\\\\B\\" gives A and B, and "a/b" is one component. An empty path gives no components,
    // which is how openKey with an empty sub-key yields a second handle to the base's own path.
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// The length of UTF-8 text in UTF-16 units.
std::size_t utf16Length(std::string_view s) {
    // C3 A9 counts 1: the lead byte counts and the continuation byte does not. F0 9F 98 80 counts
    // 2, since its lead byte passes both tests.
    std::size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) ++n;  // a lead byte (or a stray one) starts a character
        if (c >= 0xF0) ++n;           // outside the basic plane: a surrogate pair
    }
    return n;
}

// Takes the located path, so a WOW6432Node put in by locate counts towards depth and length as
// well.
ErrorCode checkLimits(const std::vector<std::string>& located) {
    if (located.size() > kMaxKeyDepth) return err::InvalidParameter;
    // Begins with the separators between the components: Software\Classes comes to 1 + 8 + 7 = 16
    // units. An empty path is taken apart because size() - 1 would wrap around there.
    std::size_t total = located.empty() ? 0 : located.size() - 1;
    for (const auto& part : located) {
        std::size_t n = utf16Length(part);
        if (n > kMaxKeyNameLength) return err::InvalidParameter;
        total += n;
    }
    return total > kMaxKeyPathLength ? err::InvalidParameter : err::Success;
}

// ---- hives -----------------------------------------------------------------

enum class Hive { Machine, User, Users };

// The classes root and the local machine share one hive, so a key written through one can be seen
// through the other. The current user and the users' root have a hive each and share nothing.
Hive hiveOf(Root r) {
    switch (r) {
    case Root::CurrentUser: return Hive::User;
    case Root::Users: return Hive::Users;
    case Root::ClassesRoot:
    case Root::LocalMachine: return Hive::Machine;
    }
    return Hive::Machine;
}

// Where a key lives. The classes root is the machine's "Software\Classes";
// the 32-bit view of the machine's "Software" is its "Software\WOW6432Node",
// as on a 64-bit system.
std::vector<std::string> locate(Root root, const std::vector<std::string>& path, std::uint32_t accessRights) {
    // With View32, Foo under the classes root becomes Software\Classes\Foo and then
    // Software\WOW6432Node\Classes\Foo. The classes prefix has to be in place before the view is
    // applied, or the test for Software would miss it.
    std::vector<std::string> loc;
    if (root == Root::ClassesRoot) loc = {"Software", "Classes"};
    loc.insert(loc.end(), path.begin(), path.end());
    // Software itself is redirected too, to Software\WOW6432Node. A path that already names
    // WOW6432Node as its second component is left alone, so the node is never put in twice in a
    // row.
    if ((accessRights & access::View32) && hiveOf(root) == Hive::Machine && !loc.empty() &&
        equalsNoCase(loc[0], "Software") && (loc.size() < 2 || !equalsNoCase(loc[1], "WOW6432Node"))) {
        loc.insert(loc.begin() + 1, "WOW6432Node");
    }
    return loc;
}

// Keys are rows filed under their parent (the hive's top is 0); values are
// rows of their key, in creation order (rowid). `folded` is the name in the
// form it is compared and sorted by.
const char kHiveSchema[] =
    "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name BLOB NOT NULL, folded BLOB NOT NULL);"
    "CREATE UNIQUE INDEX keys_by_parent ON keys(parent, folded);"
    "CREATE TABLE vals(key INTEGER NOT NULL, name BLOB NOT NULL, folded BLOB NOT NULL, type INTEGER NOT NULL,"
    " data BLOB NOT NULL);"
    "CREATE UNIQUE INDEX vals_by_key ON vals(key, folded);";

// Looks up one sub-key through the unique index, so at most one row answers. A missing row and a
// failed read both return kMissing and differ only in *error. A hit leaves *error untouched, so
// the caller must set it to success beforehand.
std::int64_t findChild(store::Transaction& tx, std::int64_t parent, std::string_view name, ErrorCode* error) {
    auto st = tx.statement("SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    // A local rather than a temporary in the bind line, so its bytes still exist when next() runs.
    const std::string folded = fold(name);
    st.bind(1, parent).bind(2, folded);
    if (st.next()) return st.integer(0);
    *error = st.error();
    return kMissing;
}

// The key at located[from...] below `start`; kMissing when absent.
ErrorCode walk(store::Transaction& tx, std::int64_t start, const std::vector<std::string>& located, size_t from,
               std::int64_t* id) {
    // An absent component ends the loop, and kMissing is handed out with Success: absence is no
    // error here, and the callers choose their own answer to it. When `from` is already at the end
    // of the path, the result is `start` itself.
    std::int64_t cur = start;
    for (size_t i = from; i < located.size() && cur != kMissing; ++i) {
        ErrorCode e = err::Success;
        cur = findChild(tx, cur, located[i], &e);
        if (e.failed()) return e;
    }
    *id = cur;
    return err::Success;
}

// Like walk, making the keys that are missing. `created` tells whether the
// last one was new.
ErrorCode walkCreate(store::Transaction& tx, std::int64_t start, const std::vector<std::string>& located,
                     size_t from, std::int64_t* id, bool* created) {
    std::int64_t cur = start;
    *created = false;
    for (size_t i = from; i < located.size(); ++i) {
        ErrorCode e = err::Success;
        // Nothing can lie below a key inserted a moment ago, so after the first insert the lookups
        // stop. For A\B\C with only A there, A is found, B is looked for and inserted, and C is
        // inserted without a search.
        std::int64_t next = *created ? kMissing : findChild(tx, cur, located[i], &e);
        if (e.failed()) return e;
        if (next == kMissing) {
            auto st = tx.statement("INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)");
            const std::string folded = fold(located[i]);
            // The name is stored in the caller's case for enumeration, with the folded form beside
            // it for lookup and order.
            if (ErrorCode e2 = st.bind(1, cur).bind(2, located[i]).bind(3, folded).run(); e2.failed()) return e2;
            next = tx.lastInsertId();
            *created = true;
        }
        cur = next;
    }
    *id = cur;
    return err::Success;
}

// Paths that share a beginning are no problem: walkCreate finds the keys an earlier path made and
// adds only the rest.
ErrorCode seedKeys(store::Transaction& tx, std::initializer_list<const char*> paths) {
    for (const char* p : paths) {
        std::int64_t id = 0;
        bool created = false;
        if (ErrorCode e = walkCreate(tx, kTop, splitKeyPath(p), 0, &id, &created); e.failed()) return e;
    }
    return err::Success;
}

// What a fresh machine has, and a missing hive reads as.
ErrorCode seedMachine(store::Transaction& tx) {
    // The second and third paths are places locate redirects to, the 32-bit view of Software and
    // the classes root, so both exist in a newly seeded hive.
    return seedKeys(tx, {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                         "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                         "Software\\Classes",
                         "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"});
}

ErrorCode seedUser(store::Transaction& tx) {
    return seedKeys(tx, {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                         "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "Environment"});
}

const store::StoreKind kMachineHive = {"registry/machine.db", 0644, 0x4E52474Du /* "NRGM" */, 1, kHiveSchema,
                                       seedMachine, "the machine's registry"};
const store::StoreKind kUserHive = {"registry/user.db", 0600, 0x4E524755u /* "NRGU" */, 1, kHiveSchema, seedUser,
                                    "the user's registry"};
const store::StoreKind kUsersHive = {"registry/users.db", 0600, 0x4E524753u /* "NRGS" */, 1, kHiveSchema, nullptr,
                                     "the users' registry"};

// The stores are built at the first call and live as long as the process, so the handles of a hive
// all work through the same Store object.
store::Store& storeOf(const KeyHandle* key) {
    static store::Store machine(kMachineHive), user(kUserHive), users(kUsersHive);
    switch (hiveOf(key->rootId)) {
    case Hive::User: return user;
    case Hive::Users: return users;
    case Hive::Machine: break;
    }
    return machine;
}

// ---- handles -------------------------------------------------------------------

KeyHandle makeRoot(Root root) {
    // The classes root is the one root with a place below the top of its hive, so it is the only
    // one a lookup can find missing. The others have an empty path, for which walk returns kTop
    // without a query.
    KeyHandle k;
    k.root = true;
    k.rootId = root;
    k.access = access::AllAccess;
    k.located = locate(root, {}, k.access);
    return k;
}

// The order must match the indices in rootKey. These handles cache ids and lists like opened ones
// do, and that cache is shared by everyone who uses the root.
KeyHandle gRoots[4] = {makeRoot(Root::ClassesRoot), makeRoot(Root::CurrentUser), makeRoot(Root::LocalMachine),
                       makeRoot(Root::Users)};

// Brings what the handle knows up to the hive's current state.
ErrorCode refresh(store::Transaction& tx, KeyHandle* key) {
    // Has to run in a transaction before the handle's id or lists are used. While the generation
    // is unchanged it costs no query.
    if (key->generation == tx.generation()) return err::Success;
    // The lists go before the walk, so a failed walk cannot leave lists of an older state behind.
    key->haveChildren = false;
    key->children.clear();
    key->haveValues = false;
    key->values.clear();
    std::int64_t id = kMissing;
    if (ErrorCode e = walk(tx, kTop, key->located, 0, &id); e.failed()) {
        // Back to the value of a handle never looked up, since id still holds the row of an
        // earlier state.
        key->generation = 0;
        return e;
    }
    // A key that is gone is recorded like any other result: refresh succeeds with id at kMissing,
    // and the caller has to test for that.
    key->id = id;
    key->generation = tx.generation();
    return err::Success;
}

// The error for a handle whose key is gone: a root's key (the classes root)
// reads as missing, an opened key as deleted.
ErrorCode goneError(const KeyHandle* key, ErrorCode forRoot) { return key->root ? forRoot : err::KeyDeleted; }

// Expects a refreshed handle whose key exists. The names are gathered in a separate list and moved
// over only when the read has ended well, so a failure half way never passes for the whole list.
ErrorCode loadChildren(store::Transaction& tx, KeyHandle* key) {
    if (key->haveChildren) return err::Success;
    auto st = tx.statement("SELECT name FROM keys WHERE parent = ?1 ORDER BY folded");
    st.bind(1, key->id);
    std::vector<std::string> names;
    while (st.next()) names.emplace_back(st.bytes(0));
    if (st.error().failed()) return st.error();
    key->children = std::move(names);
    key->haveChildren = true;
    return err::Success;
}

// Rows come in rowid order, which is the order the values were first made in. next() returns false
// at the end and on failure alike, so the error returned decides whether the list is complete;
// after a failure it may hold a part.
ErrorCode readValues(store::Transaction& tx, std::int64_t id, std::vector<CachedValue>* out) {
    auto st = tx.statement("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid");
    st.bind(1, id);
    // Callers hand in the same vector more than once, so what an earlier read left there has to
    // go.
    out->clear();
    while (st.next()) {
        std::string_view data = st.bytes(2);
        out->push_back(CachedValue{std::string(st.bytes(0)), static_cast<ValueType>(st.integer(1)),
                                   std::vector<std::uint8_t>(data.begin(), data.end())});
    }
    return st.error();
}

// Reads straight into the handle's list, unlike loadChildren. A partial list after a failure does
// no harm, because haveValues stays false and the next call reads it again.
ErrorCode loadValues(store::Transaction& tx, KeyHandle* key) {
    if (key->haveValues) return err::Success;
    if (ErrorCode e = readValues(tx, key->id, &key->values); e.failed()) return e;
    key->haveValues = true;
    return err::Success;
}

// Compares whole components, so Soft is no prefix of Software. An empty prefix fits every path.
bool isPrefix(const std::vector<std::string>& prefix, const std::vector<std::string>& path) {
    if (prefix.size() > path.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (!equalsNoCase(prefix[i], path[i])) return false;
    return true;
}

// Where a search for `located` may start: below `base` when the key lies
// under it, else at the top.
void startFor(const KeyHandle* base, const std::vector<std::string>& located, std::int64_t* start, size_t* from) {
    // Needs a refreshed base, whose id is the starting row. From a base at Software\A, the target
    // Software\A\B starts at that row with *from = 2, which takes one lookup instead of three. If
    // the new handle asks for the 32-bit view and the base did not, the target is
    // Software\WOW6432Node\A\B, which does not lie under the base, and the search starts at the
    // top.
    if (base->id != kMissing && isPrefix(base->located, located)) {
        *start = base->id;
        *from = base->located.size();
    } else {
        *start = kTop;
        *from = 0;
    }
}

std::vector<std::string> joined(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

// The handle stays owned by this file; passing it to closeKey does nothing.
KeyHandle* rootKey(Root root) {
    switch (root) {
    case Root::ClassesRoot: return &gRoots[0];
    case Root::CurrentUser: return &gRoots[1];
    case Root::LocalMachine: return &gRoots[2];
    case Root::Users: return &gRoots[3];
    }
    return nullptr;
}

bool isRootKey(const KeyHandle* key) { return key && key->root; }

const char* rootName(Root root) {
    switch (root) {
    case Root::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case Root::CurrentUser: return "HKEY_CURRENT_USER";
    case Root::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case Root::Users: return "HKEY_USERS";
    }
    return "";
}

// Works out the new handle's place first, so a path beyond the limits is refused without touching
// the hive. The handle stays in the unique_ptr until everything has succeeded: a failure frees it
// and leaves *out null.
ErrorCode openKey(KeyHandle* base, std::string_view subKey, std::uint32_t accessRights, KeyHandle** out) {
    if (!out) return err::InvalidParameter;
    *out = nullptr;
    if (!base) return err::InvalidHandle;
    // A view flag on the new handle decides the redirection of the whole path.
    auto handle = std::make_unique<KeyHandle>();
    handle->rootId = base->rootId;
    // The path is kept as given, without redirection, so a later child can have the view applied
    // from the root down: below a base opened as Software\A, B opened with View32 is found at
    // Software\WOW6432Node\A\B.
    handle->path = joined(base->path, splitKeyPath(subKey));
    // The 32-bit view passes from the base to the keys opened through it and cannot be dropped on
    // the way. The other rights come from the request alone and are not limited by those of the
    // base.
    handle->access = accessRights | (base->access & access::View32);
    handle->located = locate(handle->rootId, handle->path, handle->access);
    if (ErrorCode e = checkLimits(handle->located); e.failed()) return e;
    ErrorCode e = storeOf(base).run(store::Access::Read, [&](store::Transaction& tx) {
        if (ErrorCode e2 = refresh(tx, base); e2.failed()) return e2;
        // A root is exempt: when the classes root's own key is missing, the walk starts at the top
        // and ends in FileNotFound.
        if (!base->root && base->id == kMissing) return err::KeyDeleted;
        std::int64_t start = kTop;
        size_t from = 0;
        startFor(base, handle->located, &start, &from);
        if (ErrorCode e2 = walk(tx, start, handle->located, from, &handle->id); e2.failed()) return e2;
        if (handle->id == kMissing) return err::FileNotFound;
        // The id was found in this very state of the hive, so the first use of the handle needs no
        // second walk.
        handle->generation = tx.generation();
        return err::Success;
    });
    if (e.failed()) return e;
    *out = handle.release();
    return err::Success;
}

// Opens the key when it exists and makes it, with the missing keys above it, when it does not.
// *created tells the two apart by the last component.
ErrorCode createKey(KeyHandle* base, std::string_view subKey, std::uint32_t accessRights, KeyHandle** out,
                    bool* created) {
    if (!out) return err::InvalidParameter;
    *out = nullptr;
    if (created) *created = false;
    if (!base) return err::InvalidHandle;
    // Stands before the transaction, so an injected failure leaves the hive as it was.
    if (ErrorCode injected = 0; faults::shouldFail(faults::RegistryWrite, &injected)) return injected;
    auto handle = std::make_unique<KeyHandle>();
    handle->rootId = base->rootId;
    handle->path = joined(base->path, splitKeyPath(subKey));
    handle->access = accessRights | (base->access & access::View32);
    handle->located = locate(handle->rootId, handle->path, handle->access);
    if (ErrorCode e = checkLimits(handle->located); e.failed()) return e;
    // Asked for even when the key turns out to exist, because the check comes before the lookup.
    if (!base->root && !(base->access & access::CreateSubKey)) return err::AccessDenied;
    bool made = false;
    ErrorCode e = storeOf(base).run(store::Access::Write, [&](store::Transaction& tx) {
        if (ErrorCode e2 = refresh(tx, base); e2.failed()) return e2;
        if (!base->root && base->id == kMissing) return err::KeyDeleted;
        std::int64_t start = kTop;
        size_t from = 0;
        startFor(base, handle->located, &start, &from);
        // Unlike openKey, this leaves the new handle's generation at 0: it makes no claim to be up
        // to date, and refresh judges it at its first use.
        return walkCreate(tx, start, handle->located, from, &handle->id, &made);
    });
    if (e.failed()) return e;
    // Told only after the transaction has succeeded, since a failed one may have set `made` on its
    // way.
    if (created) *created = made;
    *out = handle.release();
    return err::Success;
}

// Makes the key if needed and writes its values in a single transaction and without a handle for
// it. The view is the base's own, as no access rights are passed in.
ErrorCode writeKeyValues(KeyHandle* base, std::string_view subKey, const std::vector<TreeValue>& values,
                         bool onlyThese) {
    if (!base) return err::InvalidHandle;
    // The sizes are checked before the first write, so one value that is too large stops the call
    // before anything has changed.
    for (const TreeValue& value : values)
        if (value.data.size() > 0xFFFFFFFFu) return err::InvalidParameter;
    if (ErrorCode injected = 0; faults::shouldFail(faults::RegistryWrite, &injected)) return injected;
    const auto located = locate(base->rootId, joined(base->path, splitKeyPath(subKey)), base->access);
    if (ErrorCode e = checkLimits(located); e.failed()) return e;
    if (!base->root && !(base->access & access::CreateSubKey)) return err::AccessDenied;
    return storeOf(base).run(store::Access::Write, [&](store::Transaction& tx) {
        if (ErrorCode e = refresh(tx, base); e.failed()) return e;
        if (!base->root && base->id == kMissing) return err::KeyDeleted;
        std::int64_t start = kTop;
        size_t from = 0;
        startFor(base, located, &start, &from);
        std::int64_t id = kMissing;
        bool made = false;
        if (ErrorCode e = walkCreate(tx, start, located, from, &id, &made); e.failed()) return e;
        // Emptying the key first also puts the values in the order of the list. Without it, values
        // already there keep their places and new ones follow. Sub-keys are not touched either
        // way.
        if (onlyThese) {
            auto clear = tx.statement("DELETE FROM vals WHERE key = ?1");
            if (ErrorCode e = clear.bind(1, id).run(); e.failed()) return e;
        }
        // Two entries whose names differ only in ASCII case land in one row: it keeps the name of
        // the first and the type and data of the last.
        for (const TreeValue& value : values) {
            auto st = tx.statement(
                "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
            const std::string folded = fold(value.name);
            if (ErrorCode e = st.bind(1, id)
                                  .bind(2, value.name)
                                  .bind(3, folded)
                                  .bind(4, static_cast<std::int64_t>(value.type))
                                  .bindBytes(5, value.data.data(), value.data.size())
                                  .run();
                e.failed())
                return e;
        }
        return err::Success;
    });
}

// Null and the roots are ignored, so a caller may close any handle it was given, wherever it came
// from. An opened handle must be closed once only.
void closeKey(KeyHandle* key) {
    if (key && !key->root) delete key;
}

// Both outputs may be null; with both null the call only tells whether the value exists.
ErrorCode queryValue(KeyHandle* key, std::string_view name, ValueType* type, std::vector<std::uint8_t>* data) {
    if (!key) return err::InvalidHandle;
    if (!key->root && !(key->access & access::QueryValue)) return err::AccessDenied;
    return storeOf(key).run(store::Access::Read, [&](store::Transaction& tx) {
        if (ErrorCode e = refresh(tx, key); e.failed()) return e;
        if (key->id == kMissing) return goneError(key, err::FileNotFound);
        // A loaded list holds all the key's values, so a name not found in it is missing for
        // certain and no query is needed.
        if (key->haveValues) {
            for (const auto& v : key->values) {
                if (!equalsNoCase(v.name, name)) continue;
                if (type) *type = v.type;
                if (data) *data = v.data;
                return err::Success;
            }
            return err::FileNotFound;
        }
        // Reads this one row and leaves the cache unfilled, so asking for a small value does not
        // load the data of the others.
        auto st = tx.statement("SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
        const std::string folded = fold(name);
        st.bind(1, key->id).bind(2, folded);
        // No row can mean a failed read as well; that error goes before FileNotFound.
        if (!st.next()) return st.error().failed() ? st.error() : err::FileNotFound;
        if (type) *type = static_cast<ValueType>(st.integer(0));
        if (data) {
            std::string_view bytes = st.bytes(1);
            data->assign(bytes.begin(), bytes.end());
        }
        return err::Success;
    });
}

ErrorCode setValue(KeyHandle* key, std::string_view name, ValueType type, const void* data, std::size_t size) {
    if (!key) return err::InvalidHandle;
    if (!key->root && !(key->access & access::SetValue)) return err::AccessDenied;
    // Null data is accepted with size 0 only, which stores an empty value.
    if (size > 0 && !data) return err::InvalidParameter;
    if (size > 0xFFFFFFFFu) return err::InvalidParameter;
    if (ErrorCode injected = 0; faults::shouldFail(faults::RegistryWrite, &injected)) return injected;
    // The handle's cached list is not changed here. It is refresh that drops it, once it sees
    // another generation.
    return storeOf(key).run(store::Access::Write, [&](store::Transaction& tx) {
        if (ErrorCode e = refresh(tx, key); e.failed()) return e;
        if (key->id == kMissing) return goneError(key, err::FileNotFound);
        // An existing value keeps its name's case and its place in the order.
        auto st = tx.statement(
            "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
            " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
        const std::string folded = fold(name);
        return st.bind(1, key->id)
            .bind(2, name)
            .bind(3, folded)
            .bind(4, static_cast<std::int64_t>(type))
            .bindBytes(5, data, size)
            .run();
    });
}

ErrorCode deleteValue(KeyHandle* key, std::string_view name) {
    if (!key) return err::InvalidHandle;
    if (!key->root && !(key->access & access::SetValue)) return err::AccessDenied;
    return storeOf(key).run(store::Access::Write, [&](store::Transaction& tx) {
        if (ErrorCode e = refresh(tx, key); e.failed()) return e;
        if (key->id == kMissing) return goneError(key, err::FileNotFound);
        auto st = tx.statement("DELETE FROM vals WHERE key = ?1 AND folded = ?2");
        const std::string folded = fold(name);
        if (ErrorCode e = st.bind(1, key->id).bind(2, folded).run(); e.failed()) return e;
        // The unique index allows one row per name at most, so no row removed means there was no
        // such value.
        return tx.changes() == 0 ? err::FileNotFound : err::Success;
    });
}

// Removes one key and its values, but never a key that still has sub-keys: a caller that wants a
// whole tree gone has to delete from the bottom up.
ErrorCode deleteKey(KeyHandle* base, std::string_view subKey) {
    if (!base) return err::InvalidHandle;
    auto sub = splitKeyPath(subKey);
    // Without a component the path would name the base itself, which cannot be deleted through its
    // own handle.
    if (sub.empty()) return err::InvalidParameter;
    const auto located = locate(base->rootId, joined(base->path, sub), base->access);
    if (ErrorCode e = checkLimits(located); e.failed()) return e;
    return storeOf(base).run(store::Access::Write, [&](store::Transaction& tx) {
        if (ErrorCode e = refresh(tx, base); e.failed()) return e;
        if (!base->root && base->id == kMissing) return err::KeyDeleted;
        std::int64_t start = kTop, id = kMissing;
        size_t from = 0;
        startFor(base, located, &start, &from);
        if (ErrorCode e = walk(tx, start, located, from, &id); e.failed()) return e;
        if (id == kMissing || id == kTop) return err::FileNotFound;
        // One row is enough to know that sub-keys exist. Deleting their parent would leave them
        // filed under an id that no path reaches.
        auto child = tx.statement("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        child.bind(1, id);
        if (child.next()) return err::AccessDenied;
        if (child.error().failed()) return child.error();
        // The schema has no cascade, so the values are removed by hand. Left behind, they could
        // turn up in another key: SQLite may give the id of a deleted last row to the next one
        // inserted.
        auto values = tx.statement("DELETE FROM vals WHERE key = ?1");
        if (ErrorCode e = values.bind(1, id).run(); e.failed()) return e;
        auto key = tx.statement("DELETE FROM keys WHERE id = ?1");
        return key.bind(1, id).run();
    });
}

// Index 0 goes through a transaction and loads the list; the later indices are answered from it
// while the hive stays unchanged. After a change the list is read anew and the index counts in the
// new one: with A, B and C, deleting A after index 0 makes index 1 give C.
ErrorCode enumKey(KeyHandle* key, std::uint32_t index, std::string* name) {
    if (!key || !name) return err::InvalidParameter;
    if (!key->root && !(key->access & access::EnumerateSubKeys)) return err::AccessDenied;
    // An enumeration walks the list read at its index 0.
    ErrorCode fromList = err::Success;
    if (index > 0 && storeOf(key).peek([&](std::uint64_t generation) {
            // False means the list cannot answer, and the call goes on to the transaction below.
            if (key->generation != generation || !key->haveChildren) return false;
            if (index >= key->children.size()) fromList = err::NoMoreItems;
            else *name = key->children[index];
            return true;
        }))
        return fromList;
    return storeOf(key).run(store::Access::Read, [&](store::Transaction& tx) {
        if (ErrorCode e = refresh(tx, key); e.failed()) return e;
        // A missing classes root enumerates as an empty key, while an opened key that is gone
        // reports KeyDeleted.
        if (key->id == kMissing) return goneError(key, err::NoMoreItems);
        if (ErrorCode e = loadChildren(tx, key); e.failed()) return e;
        if (index >= key->children.size()) return err::NoMoreItems;
        *name = key->children[index];
        return err::Success;
    });
}

ErrorCode enumValue(KeyHandle* key, std::uint32_t index, std::string* name, ValueType* type,
                    std::vector<std::uint8_t>* data) {
    if (!key || !name) return err::InvalidParameter;
    if (!key->root && !(key->access & access::QueryValue)) return err::AccessDenied;
    // Reads key->values as it stands, so it may run only when the list is loaded and current. The
    // short way checks the generation and haveValues first; the long way calls refresh and
    // loadValues.
    auto answer = [&]() {
        if (index >= key->values.size()) return err::NoMoreItems;
        const CachedValue& v = key->values[index];
        *name = v.name;
        if (type) *type = v.type;
        if (data) *data = v.data;
        return err::Success;
    };
    // An enumeration walks the list read at its index 0.
    ErrorCode fromList = err::Success;
    if (index > 0 && storeOf(key).peek([&](std::uint64_t generation) {
            if (key->generation != generation || !key->haveValues) return false;
            fromList = answer();
            return true;
        }))
        return fromList;
    return storeOf(key).run(store::Access::Read, [&](store::Transaction& tx) {
        if (ErrorCode e = refresh(tx, key); e.failed()) return e;
        if (key->id == kMissing) return goneError(key, err::NoMoreItems);
        if (ErrorCode e = loadValues(tx, key); e.failed()) return e;
        return answer();
    });
}

// The root's handle serves only to choose the store, so the classes root and the local machine
// check the same file.
ErrorCode checkHiveFile(Root root) {
    KeyHandle* key = rootKey(root);
    if (!key) return err::InvalidParameter;
    return storeOf(key).check();
}

// Counts by loading both lists in full, values' data included, so an enumeration that follows
// finds them ready. Either output may be null.
ErrorCode queryInfoKey(KeyHandle* key, std::uint32_t* subKeyCount, std::uint32_t* valueCount) {
    if (!key) return err::InvalidHandle;
    return storeOf(key).run(store::Access::Read, [&](store::Transaction& tx) {
        if (ErrorCode e = refresh(tx, key); e.failed()) return e;
        if (key->id == kMissing) return goneError(key, err::FileNotFound);
        if (ErrorCode e = loadChildren(tx, key); e.failed()) return e;
        if (ErrorCode e = loadValues(tx, key); e.failed()) return e;
        if (subKeyCount) *subKeyCount = static_cast<std::uint32_t>(key->children.size());
        if (valueCount) *valueCount = static_cast<std::uint32_t>(key->values.size());
        return err::Success;
    });
}

// Returns the key and everything below it from one read transaction. Paths are relative to the
// key, whose own entry comes first with an empty path, and a parent stands before its sub-keys.
ErrorCode readTree(KeyHandle* key, std::vector<TreeKey>* out) {
    if (!key || !out) return err::InvalidParameter;
    out->clear();
    const std::uint32_t needed = access::QueryValue | access::EnumerateSubKeys;
    if (!key->root && (key->access & needed) != needed) return err::AccessDenied;
    // Filled apart from *out, which therefore stays empty when the read fails half way.
    std::vector<TreeKey> result;
    ErrorCode e = storeOf(key).run(store::Access::Read, [&](store::Transaction& tx) {
        if (ErrorCode e2 = refresh(tx, key); e2.failed()) return e2;
        if (key->id == kMissing) return goneError(key, err::FileNotFound);
        // Depth first with a stack of its own: the hive's depth never meets
        // the call stack.
        struct Pending {
            std::int64_t id;
            std::string path;
        };
        std::vector<Pending> pending{{key->id, std::string()}};
        std::vector<CachedValue> values;
        std::vector<Pending> children;
        while (!pending.empty()) {
            Pending cur = std::move(pending.back());
            pending.pop_back();
            if (ErrorCode e2 = readValues(tx, cur.id, &values); e2.failed()) return e2;
            TreeKey entry{cur.path, {}};
            // The strings and data are moved out of `values`; readValues clears it before the next
            // key is read.
            for (auto& v : values) entry.values.push_back(TreeValue{std::move(v.name), v.type, std::move(v.data)});
            result.push_back(std::move(entry));
            auto st = tx.statement("SELECT id, name FROM keys WHERE parent = ?1 ORDER BY folded");
            st.bind(1, cur.id);
            children.clear();
            while (st.next()) {
                std::string_view name = st.bytes(1);
                std::string path = cur.path.empty() ? std::string(name) : cur.path + "\\" + std::string(name);
                children.push_back(Pending{st.integer(0), std::move(path)});
            }
            if (st.error().failed()) return st.error();
            // Pushed in reverse because the stack gives back the last one first. With sub-keys A
            // and B, B goes in before A, so A and all below it come out before B, in the order
            // enumKey gives.
            for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(std::move(*it));
        }
        return err::Success;
    });
    if (e.failed()) return e;
    *out = std::move(result);
    return err::Success;
}

// Turns UTF-8 into the bytes of UTF-16 text with a closing zero unit, low byte first whatever the
// machine's own order: U+20AC is stored as AC 20.
std::vector<std::uint8_t> toUtf16Value(std::string_view utf8) {
    std::vector<std::uint8_t> out;
    auto put = [&](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The answer for a byte that starts no sequence, or one whose sequence is cut off by the
        // end of the text: it becomes U+FFFD and the reading goes on at the next byte.
        std::uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            // E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC.
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < utf8.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten bits DE00.
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else if (cp > 0x10FFFF) {
            // Four bytes can express numbers beyond the last code point, 0x10FFFF, which have no
            // surrogate pair.
            put(0xFFFD);
        } else {
            put(cp);
        }
    }
    // The closing zero is part of the value, so an empty text gives two bytes.
    put(0);
    return out;
}

// The way back from toUtf16Value. It ends at the first zero unit or at the end of the data, so a
// missing terminator does no harm and nothing after one is returned.
std::string fromUtf16Value(const std::vector<std::uint8_t>& data) {
    std::string out;
    // An odd last byte is half a unit and is left out.
    size_t n = data.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        std::uint32_t u = data[2 * i] | (static_cast<std::uint32_t>(data[2 * i + 1]) << 8);
        if (u == 0) break;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            std::uint32_t l = data[2 * i + 2] | (static_cast<std::uint32_t>(data[2 * i + 3]) << 8);
            if (l >= 0xDC00 && l <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low half is used up
                // here, so the index has to step over it.
                u = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
                ++i;
            } else {
                // Only the high half is replaced; the unit after it is read by itself in the next
                // round.
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A low half without a high one before it, or a high half as the last unit.
            u = 0xFFFD;
        }
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// The size passed on counts the closing zero unit, so an empty text is stored as two zero bytes,
// not as empty data.
ErrorCode setStringValue(KeyHandle* key, std::string_view name, std::string_view utf8, ValueType type) {
    auto data = toUtf16Value(utf8);
    return setValue(key, name, type, data.data(), data.size());
}

ErrorCode setDwordValue(KeyHandle* key, std::string_view name, std::uint32_t value) {
    // Taken apart by shifts, so the stored order does not depend on the machine: 0x12345678
    // becomes 78 56 34 12.
    std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                         static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return setValue(key, name, ValueType::Dword, b, 4);
}

}  // namespace platform::registry
