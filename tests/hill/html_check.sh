#!/usr/bin/env bash
# korvo-hill's page in a headless browser: it loads without a console message
# of any kind, its script runs to the end, the heatmap has two cells per pair
# (the whole square), and pointing at a cell names its pair. A screenshot of
# it goes into the build tree.
#   html_check.sh KORVO_HILL SOURCE_DIR SHARED_DIR SCREENSHOT
set -u
hill=$1 src=$2 shared=$3 screenshot=$4
browser=$(command -v chromium || command -v chromium-browser) ||
  { echo "skipped: no chromium to load the page in (Debian package chromium)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Ten real warriors where they are at hand, else the four examples.
warriors=()
if [ -d "$shared/warriors/hill88" ]; then
  while IFS= read -r f; do warriors+=("$f"); done < <(ls "$shared"/warriors/hill88/*.red | sort | head -n 10)
  settings=$src/examples/icws88.par
else
  warriors=("$src"/examples/{copier,dwarf,imp,lookout}.red)
  settings=$src/examples/icws94.par
fi
n=${#warriors[@]}
pairs=$((n * (n - 1)))  # cells: each pair from either side
"$hill" -@ "$settings" -r 100 --seed 1 --html "$work/hill.html" "${warriors[@]}" > /dev/null ||
  { echo "korvo-hill failed"; exit 1; }

browse() {
  timeout 180 "$browser" --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$(mktemp -d "$work/profile.XXXXXX")" "$@"
}
if ! browse --enable-logging=stderr --v=0 --dump-dom "file://$work/hill.html" > "$work/dom.html" 2> "$work/log"; then
  echo "skipped: chromium could not load a page here"
  tail -n 5 "$work/log"
  exit 77
fi
fail=0
if grep -q ':CONSOLE' "$work/log"; then
  echo "the page wrote to the console:"
  grep ':CONSOLE' "$work/log"
  fail=1
fi
marked=$(grep -o 'data-cells="[0-9]*"' "$work/dom.html" | head -n 1)
if [ "$marked" != "data-cells=\"$pairs\"" ]; then
  echo "the page's script did not finish or counted other cells: '$marked', expected $pairs"
  fail=1
fi
cells=$(grep -o '<rect class="cell[" ]' "$work/dom.html" | wc -l)
if [ "$cells" != "$pairs" ]; then
  echo "the heatmap has $cells cells for $pairs pairs"
  fail=1
fi
for external in ' src=' '<link' 'url(' '@import'; do
  if grep -q -- "$external" "$work/hill.html"; then
    echo "the page fetches something ($external)"
    fail=1
  fi
done
# Pointing at a cell: a probe put after the page's own script moves the
# pointer onto the first cell and writes what the page then shows into the
# DOM, where --dump-dom finds it.
probe='<script>(function(){var c=document.querySelector("#heatmap rect.cell");'
probe+='c.dispatchEvent(new MouseEvent("mouseover",{bubbles:true}));'
probe+='var t=document.getElementById("tip");var b=document.getElementById("band-row");'
probe+='document.body.setAttribute("data-probe",(t.hidden?"hidden":t.textContent)+"|"+b.getAttribute("visibility")+"|"'
probe+='+document.querySelectorAll("#ranking tr.hi").length);})();</script>'
page=$(< "$work/hill.html")
printf '%s\n' "${page/<\/body>/$probe</body>}" > "$work/probe.html"
browse --dump-dom "file://$work/probe.html" > "$work/probe-dom.html" 2> /dev/null
shown=$(grep -o 'data-probe="[^"]*"' "$work/probe-dom.html" | head -n 1)
if ! [[ "$shown" =~ ^data-probe=\".+\ -\ .+:\ [0-9]+\ wins,\ [0-9]+\ losses,\ [0-9]+\ ties\|visible\|2\"$ ]]; then
  echo "pointing at a cell showed '$shown', not its pair, its band and its two rows"
  fail=1
fi
mkdir -p "$(dirname "$screenshot")"
browse --hide-scrollbars --window-size=1000,1500 --screenshot="$screenshot" "file://$work/hill.html" \
  > /dev/null 2>&1 || { echo "no screenshot"; fail=1; }
[ -s "$screenshot" ] || { echo "the screenshot is empty"; fail=1; }
[ $fail = 0 ] && echo "page of $n warriors: $cells cells, no console messages, a cell shows $shown; screenshot $screenshot"
exit $fail
