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
# package refuses (wizard-3-options-invalid.png), with a link to the root
# folder and with /usr/local typed, each refusal's reason in the line
# under the field, the pointer away from it so that no tooltip covers the
# line (wizard-3-options-rootlink.png, wizard-3-options-usr-local.png), and
# after Tab went round it (wizard-3-options-tab.png), the Cancel question
# on the progress page
# (wizard-cancel-question.png) and the page that says the cancelled
# installation was rolled back (wizard-cancel-rolled-back.png), the same
# question and page of a reinstall, which restore the earlier installation
# (wizard-cancel-reinstall-question.png, wizard-cancel-reinstall-restored.png),
# the "Finishing the installation" page while the post-install program
# runs (wizard-post-install-running.png), the close box's answer over it
# (wizard-post-install-close-box.png) and the Finish page after it
# (wizard-post-install-finish.png), the failure page of an installation
# into a folder that cannot be made (wizard-6-failed.png) and that of a
# reinstall there, which says the earlier installation is restored
# (wizard-6-failed-reinstall.png), and the windows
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
# A stage of the demo: it says on its standard output when the stage is on
# the screen, the picture is taken a moment later (the toolkit paints what
# it was sent), and closing its standard input ends it, quietly and with 0.
# A stage that never shows or never ends is said and killed: the script
# never waits for ever.
take_stage() {
  local stage=$1 line="" pid input output waited=0
  coproc STAGE { exec "$demo" --stage "$stage" --end-with-input; }
  pid=$STAGE_PID
  output=${STAGE[0]}
  input=${STAGE[1]}
  if read -r -t 120 -u "$output" line && [ "$line" = "norda-gui-demo: $stage shown" ]; then
    sleep 1
    import -window root "$out/$stage.png"
    echo "$out/$stage.png"
  else
    echo "gui-screenshots: the $stage stage did not show within 120 s${line:+ (it said: $line)}" >&2
  fi
  exec {input}>&- {output}<&-
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "gui-screenshots: the $stage stage did not end within 30 s of its input; killed" >&2
    kill -9 "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}
for stage in splash message progress page fields elements; do
  take_stage "$stage"
done
"$gallery" &
pid=$!
sleep 3
import -window root "$out/controls.png"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "$out/controls.png"
# The wizard: the end-to-end test saves each page as it reaches it.
NORDA_REQUIRE_DISPLAY=1 NORDA_WIZARD_SCREENSHOTS=$(realpath "$out") "$wizard" \
  --gtest_filter="WizardEndToEnd.*:DemoWizard.*:DemoWizardReinstall.*:WizardPostInstall.*:WizardStartup.*" >/dev/null 2>&1
ls "$out"/wizard-*.png "$out"/uninstall-*.png
rm -rf "$TMPDIR"
