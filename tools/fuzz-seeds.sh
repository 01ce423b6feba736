# Sourced by tools/fuzz.sh and tools/fuzz-replay.sh: the seed inputs of the
# fuzz targets, the one source of them for the fuzz runs and for the tests
# that replay them.
#
# A target <t> gets its seeds from
#   - a folder kept beside its source: bench/fuzz/<name>/seeds, or
#     bench/fuzz/<family>/seeds/<name> (<name> is <t> without "fuzz_");
#   - a function seed_<t> DIR below that writes seed inputs into DIR, made
#     afresh on every run (libFuzzer reads them but never writes there).
# The caller sets `package_writer` to the built norda-package-writer and
# runs from the source folder.

# fuzz_seed_folders TARGET SCRATCH: prints the folders of the target's
# seeds, one a line, writing those its function makes into SCRATCH/TARGET.
fuzz_seed_folders() {
  local t=$1 scratch=$2 kept
  kept=$(find bench/fuzz -type d \( -path "*/${t#fuzz_}/seeds" -o -path "*/seeds/${t#fuzz_}" \) | head -n 1)
  if [ -n "$kept" ]; then echo "$kept"; fi
  if declare -F "seed_$t" >/dev/null; then
    rm -rf "${scratch:?}/$t"
    mkdir -p "$scratch/$t"
    "seed_$t" "$scratch/$t"
    echo "$scratch/$t"
  fi
}

# Appends a download checksum trailer to a file: the marker, then the raw MD5
# of the file from byte `start` on.
append_trailer() { # file marker start
  local digest
  digest=$(tail -c +"$(($3 + 1))" "$1" | md5sum | cut -c1-32)
  printf '%s' "$2" >>"$1"
  printf "$(printf '%s' "$digest" | sed 's/../\\x&/g')" >>"$1"
}

# Packages of every shape the reader knows, written by the package writer:
# plain and solid (several stripes, stripe table in either order), without
# blob 1, duplicates (a loop too), embedded installations nested two deep,
# download checksum trailers, and a few malformed ones.
seed_fuzz_package() { # seed folder
  local out=$1 writer files
  writer=$package_writer
  files=$(mktemp -d)
  printf '<NordaGroupInstallation><Product name="Seed"/></NordaGroupInstallation>' >"$files/install.xml"
  printf 'lorem ipsum dolor sit amet %.0s' $(seq 8) >"$files/text"
  local i
  for i in $(seq 0 299); do printf "\\$(printf '%03o' $(((i * 167 + 13) % 256)))"; done >"$files/noise"
  : >"$files/empty"
  local xml="install.xml=$files/install.xml" text="a=$files/text" noise="b=$files/noise"
  "$writer" --file1 "$xml" --file2 "$text" --file2 "$noise" --file2 "e=$files/empty" --dup2 c=a -o "$out/plain.bin"
  "$writer" --no-blob1-flag --file2 "$text" -o "$out/no-blob1.bin"
  "$writer" --solid1 --solid2 --stripes 4 --file1 "$xml" --file2 "$text" --file2 "$noise" --dup2 c=b \
    -o "$out/solid.bin"
  "$writer" --solid2 --stripes 3 --reverse-stripes --file2 "$text" --file2 "$noise" -o "$out/solid-reversed.bin"
  "$writer" --file2 "$text" --dup2 x=y --dup2 y=x --dup2 z=missing --content-size a=99999 -o "$out/odd-records.bin"
  "$writer" --file1 "$xml" --file2 "$text" --embed "sub=$out/plain.bin" --embed "solid=$out/solid.bin" \
    -o "$out/embedded.bin"
  "$writer" --file2 "$noise" --embed "outer=$out/embedded.bin" -o "$out/nested.bin"
  cp "$out/plain.bin" "$out/md5-trailer.bin"
  append_trailer "$out/md5-trailer.bin" 'MD5SUM: ' 0
  cp "$out/embedded.bin" "$out/v2-trailer.bin"
  append_trailer "$out/v2-trailer.bin" 'v2sum: ' 5000
  local fault
  for fault in stored-past-blob corrupt-payload missing-end-record content-size-negative; do
    "$writer" --file1 "$xml" --file2 "$text" --fault "$fault" -o "$out/fault-$fault.bin"
  done
  for fault in stripe-overlap stripe-short stripe-past-blob; do
    "$writer" --solid2 --stripes 3 --file2 "$text" --file2 "$noise" --fault "$fault" -o "$out/fault-$fault.bin"
  done
  for fault in installations-count-too-large installation-payload-past-blob; do
    "$writer" --file2 "$text" --embed "sub=$out/plain.bin" --fault "$fault" -o "$out/fault-$fault.bin"
  done
  rm -rf "$files"
}

# The same target inflating with zlib (bench/fuzz/package/CMakeLists.txt).
seed_fuzz_package_zlib() { seed_fuzz_package "$@"; }

# A large file's stream in parts, inflating with zlib: the seeds kept for
# the target that inflates with the build's inflater.
seed_fuzz_inflate_parts_zlib() { # seed folder
  cp bench/fuzz/package/seeds/inflate_parts/* "$1"/
}

# Packages whose descriptions name tracked destinations, file sets with
# conditions and embedded installations nested two deep, as an installer is
# initialised from them.
seed_fuzz_installer_init() { # seed folder
  local out=$1 writer files
  writer=$package_writer
  files=$(mktemp -d)
  local level
  for level in deep sub host; do
    local embed=""
    case $level in
      sub) embed='<InstallationBinary Alias="deep">deep.exe</InstallationBinary>' ;;
      host) embed='<InstallationBinary Alias="sub" WithElevatedPrivileges="1">sub.exe</InstallationBinary>' ;;
    esac
    cat >"$files/$level.xml" <<XML
<NordaGroupInstallation><ProductDesc><Fullname>$level</Fullname><MajorVersion>1</MajorVersion></ProductDesc>
<Installation><GlobalSettings><PreviousInstallationCheck>1</PreviousInstallationCheck></GlobalSettings>
<SplashScreen width="2" height="2">a</SplashScreen></Installation>
<DiskSpaceInfo><Track>DIR</Track><Track>DATA</Track></DiskSpaceInfo>
<FileSet Name="Core" Condition="[COMP] == 1"><FN Dest="[DIR]\bin" Alias="a" Executable="" StripExeExt="[X]" Log="Uninstall;Cleanup">bin\a</FN>
<FN Dest="[DATA]" Condition="'[LANG]' == 'de'">data/b.txt</FN></FileSet>
<FileSet Name="Empty"/>$embed
</NordaGroupInstallation>
XML
    printf 'lorem ipsum %.0s' $(seq 20) >"$files/a"
    local args=(--file1 "install.xml=$files/$level.xml" --file2 "a=$files/a" --file2 "datab.txt=$files/a")
    case $level in
      sub) args+=(--embed "deep=$out/deep.bin") ;;
      host) args+=(--embed "sub=$out/sub.bin") ;;
    esac
    "$writer" "${args[@]}" -o "$out/$level.bin"
  done
  "$writer" --solid1 --solid2 --stripes 2 --file1 "install.xml=$files/host.xml" --file2 "a=$files/a" \
    --embed "sub=$out/sub.bin" -o "$out/solid.bin"
  rm -rf "$files"
}

# Override blocks: one rule without conditions, and one with a condition and
# two implications.
seed_fuzz_overrides() { # seed folder
  printf 'ICO1\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00gui=0\x00' >"$1/seed_plain"
  printf 'ICO1\x01\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00auto\x00quiet=1\x00backup=0\x00' \
    >"$1/seed_condition"
}

# Action logs (first byte even) and backup files (odd): the golden files of
# the tests, an action log whose records point into the fuzz target's
# confined folder and name that folder's backup, and backups with records.
seed_fuzz_uninstall_input() { # seed folder
  local out=$1 golden=tests/installer_core/golden
  { printf '\x00'; cat "$golden/action_log_all_records.log"; } >"$out/all-records.log"
  { printf '\x01'; cat "$golden/backup_empty.bin"; } >"$out/empty-backup.bin"
  { printf '\x01'; cat "$golden/backup_two_records.bin"; } >"$out/two-records.bin"
  { printf '\x01'; head -c 39 "$golden/backup_empty.bin"
    printf '\x06\x00/a/b\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00abc\x01\x00\x00'; } \
    >"$out/absolute-record.bin"
  printf '\x00/d.xml\r\n/b.bin\r\nNUMVARS\t2\r\nVAR\tA\t1\r\nVAR\tB\t2\r\nDIR\t2\t/x/y/\r\nFILE\tCREATE\t/x/y/f\r\nFILE\tOVER\t/x/g\r\nREGKEY\t1\tHKEY_CURRENT_USER\tSoftware\\N\r\nREGVAL\tHKEY_CURRENT_USER\tSoftware\\N\tV\r\nOLDSTATE\tREGVAL\tHKEY_CURRENT_USER\t:Software\\N\t:V\t1\t6100000000\r\n' \
    >"$out/confined.log"
}


# Records of every kind (the first byte of each chooses it): ordinary
# fields, empty ones, blanks, escapes, control and high bytes, one long field, and
# each field of each kind at the longest its record may hold (a field
# beginning with the byte 0xFF).
seed_fuzz_record_round_trip() { # seed folder
  local kind field other fields
  for kind in $(seq 0 22); do
    printf "\\$(printf '%03o' "$kind")/opt/product/a\0Section\0key\0value" >"$1/kind-$kind"
    printf "\\$(printf '%03o' "$kind")\0\0" >"$1/empty-$kind"
    # Control bytes the head's reader refuses, in every field.
    printf "\\$(printf '%03o' "$kind")/opt/a\001b\0S\033\0k\037\0v\010" >"$1/control-$kind"
    for field in 0 1 2 3; do
      fields=''
      for other in 0 1 2 3; do
        if [ "$other" -gt 0 ]; then fields+='\0'; fi
        if [ "$other" -eq "$field" ]; then fields+='\377w'; else fields+='/opt/p'; fi
      done
      printf "\\$(printf '%03o' "$kind")${fields}" >"$1/longest-$kind-$field"
    done
  done
  printf '\022NAME\0 value with blanks \0\0\023PATH\0\0\024/opt/x\0%%41:y\001\377' >"$1/mixed"
  { printf '\005'; head -c 70000 /dev/zero | tr '\0' 'v'; } >"$1/long"
}
