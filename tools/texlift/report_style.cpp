#include "report_style.h"

namespace tool {

const char* const kReportStyle = R"css(
:root { --replaced: #2e7d32; --wrong: #d84315; --notes: #8d6e00; --kept: #b26a00; --stops: #c62828; --never: #6a1b9a;
  --duplicate: #546e7a; --todo: #1565c0; --line: #d9dde3; --muted: #5f6b7a; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 system-ui, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
  color: #1d2530; background: #f3f5f8; }
header.top { background: #1d2530; color: #fff; padding: 18px 28px 14px; }
header.top h1 { margin: 0; font-size: 22px; font-weight: 600; }
header.top .where { margin: 2px 0 0; color: #c5ccd6; }
.verdict { margin: 10px 0 0; font-weight: 600; }
.verdict.sound { color: #9be29f; } .verdict.unsound { color: #ffb4a8; }
main { padding: 18px 28px 40px; }
nav.summary { display: flex; flex-wrap: wrap; gap: 8px; margin-bottom: 14px; }
nav.summary button { font: inherit; border: 1px solid var(--line); background: #fff; border-radius: 8px;
  padding: 6px 12px; cursor: pointer; border-left: 6px solid var(--c, #1d2530); }
nav.summary button[aria-pressed="true"] { background: #1d2530; color: #fff; }
nav.summary button .count { font-weight: 700; margin-right: 4px; }
nav.summary button.zero { opacity: .55; }
.search { display: flex; align-items: center; gap: 12px; margin-bottom: 18px; }
.search input { font: inherit; padding: 7px 10px; width: 340px; max-width: 100%; border: 1px solid var(--line); border-radius: 8px; }
#shown { color: var(--muted); }
h2 { font-size: 17px; margin: 22px 0 10px; }
ul.file-notes { background: #fff; border: 1px solid var(--line); border-radius: 10px; padding: 10px 14px 10px 32px; margin: 0; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(560px, 100%), 1fr)); gap: 14px; }
.card { background: #fff; border: 1px solid var(--line); border-radius: 10px; padding: 12px 14px;
  border-top: 5px solid var(--c); min-width: 0; overflow-wrap: anywhere; }
.card[hidden], section[hidden] { display: none; }
.card .head { display: flex; flex-wrap: wrap; align-items: baseline; gap: 6px 10px; }
.card .line { color: var(--muted); font-size: 13px; }
code { font: 14px/1.3 ui-monospace, "Cascadia Mono", Consolas, "DejaVu Sans Mono", monospace; }
.card .key { font-weight: 700; font-size: 15px; }
.card .name { word-break: break-all; }
.state { margin-left: auto; color: #fff; background: var(--c); border-radius: 99px; padding: 1px 10px;
  font-size: 13px; font-weight: 600; white-space: nowrap; }
.entry-notes { margin: 8px 0 0; padding-left: 20px; font-size: 13.5px; }
.entry-notes li.fault { color: #8e1c12; } .entry-notes li.warning { color: #5b4a00; }
.pictures { display: flex; flex-wrap: wrap; gap: 12px; margin-top: 10px; }
figure { margin: 0; flex: 1 1 180px; max-width: 256px; min-width: 0; }
figure img, figure .none { display: block; width: 100%; height: auto; aspect-ratio: 1; border-radius: 4px;
  background: repeating-conic-gradient(#e8ebef 0 25%, #f7f8fa 0 50%) 0 0 / 16px 16px; }
figure .none { display: flex; align-items: center; justify-content: center; text-align: center;
  padding: 20px; color: var(--muted); font-size: 13px; border: 1px dashed var(--line); }
figcaption { font-size: 12.5px; color: var(--muted); margin-top: 3px; }
.todo .copy { font: inherit; font-size: 12.5px; border: 1px solid var(--line); background: #f3f5f8;
  border-radius: 6px; padding: 1px 8px; cursor: pointer; }
.key.select { user-select: all; }
@media (max-width: 600px) {
  header.top { padding: 14px 16px 12px; }
  main { padding: 12px 12px 30px; }
  .card { padding: 10px; }
}
.replaced { --c: var(--replaced); } .wrong { --c: var(--wrong); } .notes { --c: var(--notes); }
.kept { --c: var(--kept); } .stops { --c: var(--stops); }
.never { --c: var(--never); } .duplicate { --c: var(--duplicate); } .todo { --c: var(--todo); }
)css";

// Filters by state and a search by key or file name, both kept in the address's #hash (or
// read from ?state=&q=) so that a filtered page can be linked to.
const char* const kReportScript = R"js(
(function () {
  var cards = [].slice.call(document.querySelectorAll('.card'));
  var buttons = [].slice.call(document.querySelectorAll('nav.summary button'));
  var search = document.getElementById('search');
  function wanted() {
    var p = new URLSearchParams(location.hash.slice(1) || location.search.slice(1));
    return { state: p.get('state') || 'all', q: p.get('q') || '' };
  }
  function apply(state, q) {
    var words = q.toLowerCase(), shown = 0;
    cards.forEach(function (card) {
      var match = (state === 'all' || card.dataset.state === state ||
          (state === 'notes' && 'notes' in card.dataset)) &&
        (card.dataset.key + ' ' + card.dataset.name).toLowerCase().indexOf(words) >= 0;
      card.hidden = !match;
      if (match) shown++;
    });
    [].forEach.call(document.querySelectorAll('section.filtered'), function (section) {
      section.hidden = !section.querySelector('.card:not([hidden])');
    });
    buttons.forEach(function (b) { b.setAttribute('aria-pressed', b.dataset.filter === state); });
    document.body.dataset.filter = state;
    document.getElementById('shown').textContent = shown + ' of ' + cards.length + ' shown';
  }
  function choose(state) {
    var p = new URLSearchParams();
    if (state !== 'all') p.set('state', state);
    if (search.value) p.set('q', search.value);
    history.replaceState(null, '', '#' + p.toString());
    apply(state, search.value);
  }
  buttons.forEach(function (b) { b.onclick = function () { choose(b.dataset.filter); }; });
  search.oninput = function () { choose(document.body.dataset.filter); };
  document.querySelectorAll('button.copy').forEach(function (b) {
    b.onclick = function () {
      var key = b.dataset.key;
      if (navigator.clipboard) navigator.clipboard.writeText(key).then(function () { b.textContent = 'copied'; });
      getSelection().selectAllChildren(b.previousElementSibling);
    };
  });
  window.onhashchange = function () { var w = wanted(); search.value = w.q; apply(w.state, w.q); };
  window.onhashchange();
})();
)js";

}  // namespace tool
