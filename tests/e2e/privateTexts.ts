// The private texts of the small world and where private mode leaves one readable: the
// directory's own scan, which the privacy test runs over every page.

export interface DirectoryReply {
  accounts: Array<{ bank_name: string; name: string; contracts: Array<{ number: string; aliases: Array<{ pattern: string }> }> }>;
  parties: Array<{ id: number; label: string; aliases: Array<{ pattern: string }> }>;
  cards: Array<{ tail: string; holder: string }>;
}

// The private texts of the directory's answer: the parties' labels, the text of every
// alias of a party or an account (a "re:" pattern's words as the statement writes them),
// the accounts' numbers, the cards' digits and holders. An account's name stays readable,
// as in the sidebar, and so does an alias that repeats it.
export function privateTexts(d: DirectoryReply): string[] {
  const aliases = [...d.parties.flatMap((p) => p.aliases), ...d.accounts.flatMap((a) => a.contracts.flatMap((c) => c.aliases))];
  const names = new Set(d.accounts.map((a) => a.name.toLowerCase()));
  const phrases = aliases
    .map((a) => a.pattern.replace(/^(?:re|phone|mcc):/, '').replace(/\\[sS][+*]?/g, ' ').replace(/\\b/g, '').replace(/\s+/g, ' ').trim())
    .filter((t) => t !== '' && !names.has(t.toLowerCase()));
  const contracts = d.accounts.flatMap((a) => a.contracts.map((c) => c.number));
  const cards = d.cards.flatMap((c) => [c.tail, c.holder]);
  return [...new Set([...d.parties.map((p) => p.label), ...phrases, ...contracts, ...cards])];
}

// What a scan looks for: the private texts; and the fields (as selectors) the test typed
// into itself, whose text stays readable as what the user types does.
export interface Scan {
  texts: string[];
  typed?: string[];
}

// Where a private text stays readable in private mode, outside the sidebar: a visible text
// node outside a masked element, a hover title or an accessible name, a field's value
// (a masked field shows it while it has the focus) and the options of a visible list, which
// the system draws unmasked; each holding one as a whole word. A label of one word counts
// only as written, so that the same common noun in the program's own sentence ("налог
// удерживают работодатель и брокер") does not. Runs in the page.
export function readableOnPage({ texts, typed = [] }: Scan): string[] {
  const escape = (t: string) => t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const oneWord = (t: string) => /^\p{L}+$/u.test(t);
  const holds = (line: string) =>
    texts.filter((t) => new RegExp(`(?<![\\p{L}\\p{N}])${escape(t)}(?![\\p{L}\\p{N}])`, oneWord(t) ? 'u' : 'iu').test(line));
  const visible = (el: Element) =>
    el.getClientRects().length > 0 && el.checkVisibility({ opacityProperty: true, visibilityProperty: true });
  const outsideSidebar = (el: Element) => el.closest('.sidebar') === null;
  const out: string[] = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    const text = n.textContent ?? '';
    if (!el || !outsideSidebar(el) || el.closest('.num, .sensitive') || !visible(el)) continue;
    for (const t of holds(text)) out.push(`«${t}» в «${text}»`);
  }
  for (const name of ['title', 'aria-label']) {
    for (const el of document.querySelectorAll(`[${name}]`)) {
      if (!outsideSidebar(el)) continue;
      for (const t of holds(el.getAttribute(name) ?? '')) out.push(`«${t}» в ${name} «${el.getAttribute(name)}»`);
    }
  }
  for (const field of document.querySelectorAll<HTMLInputElement | HTMLTextAreaElement>('input, textarea')) {
    if (!outsideSidebar(field) || !visible(field) || typed.some((selector) => field.matches(selector))) continue;
    if (field.closest('.num, .sensitive') && field !== document.activeElement) continue;
    for (const t of holds(field.value)) out.push(`«${t}» в поле «${field.value}»`);
  }
  // A list's options, and the completions a field offers, show their text unmasked.
  for (const list of document.querySelectorAll('select, datalist')) {
    const owner = list.tagName === 'DATALIST' ? document.querySelector(`[list="${list.id}"]`) : list;
    if (!owner || !outsideSidebar(owner) || !visible(owner)) continue;
    for (const option of list.querySelectorAll('option')) {
      const shown = list.tagName === 'DATALIST' ? `${option.value} ${option.label}` : option.text;
      for (const t of holds(shown)) out.push(`«${t}» в пункте списка «${shown}»`);
    }
  }
  return out;
}
