// The download checksum trailer near the end of an installer executable: a
// marker text and the 16-byte MD5 digest of a stated range of the file.
//
// "MD5SUM: " covers the bytes from the start of the file up to the marker,
// "v2sum: " those from offset 5000 up to the marker. The digest is unkeyed:
// it recognises a damaged download, not a deliberately altered one (anyone
// who changes the file can write a matching digest).
#pragma once

// True only when a trailer is found in the last 20000 bytes of the file and
// its digest equals the digest of its range. Files of 2 GiB or more give
// false. Reports nothing itself.
bool verifyInstallerChecksum(const char* path);

// Set by every verifyInstallerChecksum call; nothing reads it. It names the
// signed-installer capability in the program image.
extern const char* volatile checksumCapabilityMarker;
