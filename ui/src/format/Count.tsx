// A count beside its title, «Вся лента · 3 030»: how many operations, statements or
// accounts there are is private as their sums are, so private mode hides the count as it
// hides a figure. Title and count stay one inline box: in a flex line each would be an item
// of its own, with the line's gap between them.
import { groupedCount, nounAfter, type Noun } from './numbers';

export function Count({ n }: { n: number }) {
  return <span class="num">{groupedCount(n)}</span>;
}

export function titleWithCount(title: string, n: number) {
  return <span>{`${title} · `}<Count n={n} /></span>;
}

// A count with its noun, «2 730 операций», the count hidden in private mode.
export function CountOf({ n, noun }: { n: number; noun: Noun }) {
  return <span><Count n={n} />{` ${nounAfter(n, noun)}`}</span>;
}
