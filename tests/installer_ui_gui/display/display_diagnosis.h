// Why the toolkit could not start on the display, in one line for the
// failure message. The toolkit's own start says nothing useful (it logs to
// a target that never shows without a running application, and the X
// library reports a refused socket by returning nothing), so the line
// gathers what can still be seen just after: what the toolkit logged, a
// fresh X connection's result, each of the display's two sockets (the
// abstract one the X library tries first, and the file) with the process
// listening on it and how many descriptors it holds, and the cookie file.
// A start that failed for a moment and works again shows as "a new
// connection now succeeds".
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <wx/log.h>

// Collects what the toolkit logs while it starts: without an application
// its errors would go to a window that never opens.
class ToolkitStartLog : public wxLog {
public:
    std::string text;

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
        if (!text.empty()) text += "; ";
        text += message.utf8_string();
    }
};

namespace display_diagnosis {

inline std::string describeErrno(int error) {
    return std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")";
}

// The display number of a local display name (":N" or ":N.S"), or -1.
inline int displayNumber(const char* display) {
    if (!display || display[0] != ':') return -1;
    char* end = nullptr;
    const long number = std::strtol(display + 1, &end, 10);
    if (end == display + 1 || (*end != '\0' && *end != '.')) return -1;
    return int(number);
}

inline std::string describeListener(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    if (!std::filesystem::exists(proc, ec)) return "server pid " + std::to_string(pid) + " gone";
    std::string name;
    if (FILE* comm = std::fopen((proc + "/comm").c_str(), "r")) {
        char buffer[64] = {};
        if (std::fgets(buffer, sizeof buffer, comm)) name = buffer;
        std::fclose(comm);
        if (!name.empty() && name.back() == '\n') name.pop_back();
    }
    int descriptors = 0;
    for (auto it = std::filesystem::directory_iterator(proc + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++descriptors;
    return "server " + name + " pid " + std::to_string(pid) + " alive, " +
           (ec ? std::string("its descriptors unreadable") : std::to_string(descriptors) + " descriptors");
}

// Connects to one of the display's sockets and says who listens there.
inline std::string probeSocket(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) return "name too long";
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "socket(): " + describeErrno(errno);
    std::string result;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        result = "connect: " + describeErrno(errno);
    } else {
        ucred peer{};
        socklen_t size = sizeof peer;
        result = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
                     ? "connects, " + describeListener(peer.pid)
                     : "connects, peer unknown: " + describeErrno(errno);
    }
    ::close(fd);
    return result;
}

inline const char* xcbErrorName(int error) {
    switch (error) {
        case 0: return "a new connection now succeeds";
        case XCB_CONN_ERROR: return "a new connection fails: socket error";
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "a new connection fails: extension not supported";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "a new connection fails: out of memory";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "a new connection fails: request too long";
        case XCB_CONN_CLOSED_PARSE_ERR: return "a new connection fails: the display name does not parse";
        case XCB_CONN_CLOSED_INVALID_SCREEN: return "a new connection fails: no such screen";
        default: return "a new connection fails";
    }
}

}  // namespace display_diagnosis

// The line: `toolkitLog` is what the toolkit logged while it started,
// `startErrno` the errno it left.
inline std::string describeDisplayFailure(const std::string& toolkitLog, int startErrno) {
    using namespace display_diagnosis;
    const char* display = std::getenv("DISPLAY");
    const char* authority = std::getenv("XAUTHORITY");
    std::string text = "DISPLAY=" + std::string(display ? display : "(unset)") +
                       " XAUTHORITY=" + std::string(authority ? authority : "(unset)");
    text += "; the toolkit said: " + (toolkitLog.empty() ? std::string("nothing") : toolkitLog);
    text += "; errno after its start: " + describeErrno(startErrno);
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    text += "; " + std::string(xcbErrorName(error));
    if (error != 0) text += " (code " + std::to_string(error) + ")";
    const int number = displayNumber(display);
    if (number >= 0) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        text += "; abstract socket @" + path + ": " + probeSocket(path, true);
        text += "; socket file " + path + ": " + probeSocket(path, false);
    }
    if (authority) {
        struct stat status {};
        text += "; cookie file: " + (::stat(authority, &status) == 0 ? std::to_string(status.st_size) + " bytes"
                                                                      : describeErrno(errno));
    }
    return text;
}
