/*
 * Runs each lookup, change and listing of the two rule tables as one call of the shared store's
 * run, with a lambda that prepares a single SQL statement, binds its values and hands back an
 * error code. The find, add and remove calls ask serviceRunning first and return before the store
 * is touched when it says no; the listings and the store check skip that gate. Lookups carry their
 * result out of the lambda in captured variables, and tell a missing rule from a failed read once
 * run has returned.
 */
#include "platform/firewall.h"

#include "platform/state_dir.h"
#include "platform/store_database.h"

namespace platform::firewall {

namespace {

// The primary keys decide what counts as the same rule: the path alone, or port and protocol
// together, so port 80 can hold (80, 6) and (80, 17) side by side. The ON CONFLICT clauses of the
// add calls name these same columns and must change with them.
const store::StoreKind kFirewallStore = {
    "firewall.db",
    0644,
    0x4E465752u,  // "NFWR"
    1,
    "CREATE TABLE applications(path BLOB PRIMARY KEY NOT NULL, name BLOB NOT NULL, enabled INTEGER NOT NULL);"
    "CREATE TABLE ports(port INTEGER NOT NULL, protocol INTEGER NOT NULL, name BLOB NOT NULL,"
    " enabled INTEGER NOT NULL, PRIMARY KEY(port, protocol));",
    nullptr,
    "the firewall's rules",
};

// Built on the first call, and only once even when threads race for it.
store::Store& firewallStore() {
    static store::Store instance(kFirewallStore);
    return instance;
}

bool validProtocol(int protocol) {
    return protocol == kProtocolTcp || protocol == kProtocolUdp || protocol == kProtocolAny;
}

}  // namespace

// A missing setting counts as running, and only the exact text "off" stops the service; "OFF" or
// "0" does not.
bool serviceRunning() {
    auto state = setting("firewall.service");
    return !state || *state != "off";
}

// `out` may be null to ask only whether the rule exists; it is left untouched when there is none.
ErrorCode findApplication(std::string_view imagePath, ApplicationRule* out) {
    if (!serviceRunning()) return ServiceNotActive;
    bool found = false;
    ErrorCode e = firewallStore().run(store::Access::Read, [&](store::Transaction& tx) {
        auto st = tx.statement("SELECT name, enabled FROM applications WHERE path = ?1");
        st.bind(1, imagePath);
        if (st.next()) {
            found = true;
            if (out) {
                out->imagePath = std::string(imagePath);
                out->name = std::string(st.bytes(0));
                out->enabled = st.integer(1) != 0;
            }
        }
        return st.error();
    });
    // Tested before `found`, which is also false after a failed read: the other order would report
    // a broken store as FileNotFound.
    if (e.failed()) return e;
    return found ? err::Success : err::FileNotFound;
}

ErrorCode addApplication(const ApplicationRule& rule) {
    if (!serviceRunning()) return ServiceNotActive;
    if (rule.imagePath.empty()) return err::InvalidParameter;
    return firewallStore().run(store::Access::Write, [&](store::Transaction& tx) {
        // One statement both adds and replaces; `excluded` stands for the values just offered.
        // Adding a known path again with enabled false sets its row to 0.
        auto st = tx.statement(
            "INSERT INTO applications(path, name, enabled) VALUES(?1, ?2, ?3) ON CONFLICT(path) DO UPDATE SET "
            "name = excluded.name, enabled = excluded.enabled");
        return st.bind(1, rule.imagePath).bind(2, rule.name).bind(3, std::int64_t{rule.enabled ? 1 : 0}).run();
    });
}

ErrorCode removeApplication(std::string_view imagePath) {
    if (!serviceRunning()) return ServiceNotActive;
    return firewallStore().run(store::Access::Write, [&](store::Transaction& tx) {
        auto st = tx.statement("DELETE FROM applications WHERE path = ?1");
        if (ErrorCode e = st.bind(1, imagePath).run(); e.failed()) return e;
        // Deleting nothing is no SQL error, so the count of changed rows tells whether the rule
        // was there.
        return tx.changes() > 0 ? err::Success : err::FileNotFound;
    });
}

// The pair must match exactly: a rule stored for kProtocolAny (256) is not found by asking for TCP
// (6).
ErrorCode findPort(int port, int protocol, PortRule* out) {
    if (!serviceRunning()) return ServiceNotActive;
    bool found = false;
    ErrorCode e = firewallStore().run(store::Access::Read, [&](store::Transaction& tx) {
        auto st = tx.statement("SELECT name, enabled FROM ports WHERE port = ?1 AND protocol = ?2");
        st.bind(1, std::int64_t{port}).bind(2, std::int64_t{protocol});
        if (st.next()) {
            found = true;
            if (out) {
                out->port = port;
                out->protocol = protocol;
                out->name = std::string(st.bytes(0));
                out->enabled = st.integer(1) != 0;
            }
        }
        return st.error();
    });
    if (e.failed()) return e;
    return found ? err::Success : err::FileNotFound;
}

ErrorCode addPort(const PortRule& rule) {
    if (!serviceRunning()) return ServiceNotActive;
    // Ports 0 and 65535 pass, 65536 does not. The lookup and removal have no such check; a pair
    // that cannot be stored simply matches no row there.
    if (rule.port < 0 || rule.port > 65535 || !validProtocol(rule.protocol)) return err::InvalidParameter;
    return firewallStore().run(store::Access::Write, [&](store::Transaction& tx) {
        auto st = tx.statement(
            "INSERT INTO ports(port, protocol, name, enabled) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(port, protocol) "
            "DO UPDATE SET name = excluded.name, enabled = excluded.enabled");
        return st.bind(1, std::int64_t{rule.port})
            .bind(2, std::int64_t{rule.protocol})
            .bind(3, rule.name)
            .bind(4, std::int64_t{rule.enabled ? 1 : 0})
            .run();
    });
}

ErrorCode removePort(int port, int protocol) {
    if (!serviceRunning()) return ServiceNotActive;
    return firewallStore().run(store::Access::Write, [&](store::Transaction& tx) {
        auto st = tx.statement("DELETE FROM ports WHERE port = ?1 AND protocol = ?2");
        if (ErrorCode e = st.bind(1, std::int64_t{port}).bind(2, std::int64_t{protocol}).run(); e.failed()) return e;
        return tx.changes() > 0 ? err::Success : err::FileNotFound;
    });
}

// `out` must not be null. Rows read before an error stay in it, so the returned code has to be
// looked at first.
ErrorCode listApplications(std::vector<ApplicationRule>* out) {
    out->clear();
    return firewallStore().run(store::Access::Read, [&](store::Transaction& tx) {
        auto st = tx.statement("SELECT path, name, enabled FROM applications ORDER BY path");
        while (st.next()) out->push_back({std::string(st.bytes(0)), std::string(st.bytes(1)), st.integer(2) != 0});
        return st.error();
    });
}

ErrorCode checkStoreFile() { return firewallStore().check(); }

ErrorCode listPorts(std::vector<PortRule>* out) {
    out->clear();
    return firewallStore().run(store::Access::Read, [&](store::Transaction& tx) {
        auto st = tx.statement("SELECT port, protocol, name, enabled FROM ports ORDER BY port, protocol");
        // The casts back to int lose nothing for rows written by addPort, which bounds both
        // numbers.
        while (st.next())
            out->push_back({static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)), std::string(st.bytes(2)),
                            st.integer(3) != 0});
        return st.error();
    });
}

}  // namespace platform::firewall
