#!/usr/bin/env bash
# Takes a screenshot of each stage of the graphical front end on a virtual
# display: the splash screen, an error message box, the main window while a
# worker thread's progress arrives, the main window with a themed page of
# buttons, markup views and a field (page.png), the main window with a
# themed page holding every kind of input field (fields.png), a themed page
# with one element of every type fed from a worker thread (elements.png), a
# gallery of every drawn control in every state (controls.png), and the
# wizard of the demo package page by page as the end-to-end test drives it
# with synthetic input (wizard-*.png for the installation, uninstall-*.png
# for the uninstaller), and the states the input tests reach beside it: the
# folder page with the folder emptied and Install tried
# (wizard-3-options-empty.png), with the root folder typed, which the
# package refuses (wizard-3-options-invalid.png), and after Tab went round
# it (wizard-3-options-tab.png), the Cancel question on the progress page
# (wizard-cancel-question.png) and the page that says the cancelled
# installation was rolled back (wizard-cancel-rolled-back.png), the
# failure page of an installation
# into a folder that cannot be made (wizard-6-failed.png), and the windows
# before the first page: a second run waiting for the first
# (wizard-0-waiting.png: that window alone, cut from the screen; the
# display runs no window manager to stack it over the first run's wizard
# as a desktop would) and the undoing of a killed installation once it has
# ended (wizard-0-recovery.png). Each window and list page is taken as
# it first shows, before any input reaches its list (the progress pages'
# lists as the run left them: wizard-4-progress.png, uninstall-2-progress.png),
# so that a list that opens scrolled shows as it does to a person. Needs
# root. A manual check, never part of the tests.
#   bash tools/gui-screenshots.sh [build folder] [output folder]
# (defaults: build/release, the main build that tools/main.sh makes, set up
# here as it does when it is not there yet; build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
out=${2:-build/screenshots}
if [ ! -f "$build/CMakeCache.txt" ]; then
  if [ $# -ge 1 ]; then
    echo "gui-screenshots: $build is no build folder" >&2
    exit 1
  fi
  bash tools/install-deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
echo "gui-screenshots: the build in $build, the screenshots in $out"
if ! command -v import >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends imagemagick
fi
cmake --build "$build" --target norda-gui-demo norda-controls-gallery installer_ui_gui_input_tests norda-killed-installer
demo=$(find "$build" -type f -name norda-gui-demo -perm -u+x | head -n 1)
gallery=$(find "$build" -type f -name norda-controls-gallery -perm -u+x | head -n 1)
wizard=$(find "$build" -type f -name installer_ui_gui_input_tests -perm -u+x | head -n 1)
mkdir -p "$out"
source tools/virtual-display.sh
start_virtual_display
# The toolkit's own allocations are no leaks of ours.
export ASAN_OPTIONS=detect_leaks=0
# The demo writes its package here; removed at the end.
export TMPDIR
TMPDIR=$(mktemp -d)
# The demo's runs take the product's lock in the state directory: it is
# kept in the same folder, never the machine's own.
export NORDA_INSTALLER_PLATFORM_DIR=$TMPDIR/state
for stage in splash message progress page fields elements; do
  "$demo" --stage "$stage" &
  pid=$!
  sleep 3
  import -window root "$out/$stage.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$out/$stage.png"
done
"$gallery" &
pid=$!
sleep 3
import -window root "$out/controls.png"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "$out/controls.png"
# The wizard: the end-to-end test saves each page as it reaches it.
NORDA_REQUIRE_DISPLAY=1 NORDA_WIZARD_SCREENSHOTS=$(realpath "$out") "$wizard" --gtest_filter="WizardEndToEnd.*:DemoWizard.*:WizardStartup.*" >/dev/null 2>&1
ls "$out"/wizard-*.png "$out"/uninstall-*.png
rm -rf "$TMPDIR"
