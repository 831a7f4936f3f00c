import { describe, expect, it } from 'vitest';
import { placeBeside, type Align, type Area, type Side } from '../src/components/placement';

// A page from x 240 (right of the sidebar) to 1000, from y 0 to 800.
const page: Area = { left: 240, top: 0, right: 1000, bottom: 800 };
const spacing = { gap: 4, margin: 8 };
const rect = (left: number, top: number, width: number, height: number) => new DOMRect(left, top, width, height);

describe('a popup beside its opener', () => {
  it.each<[string, DOMRect, { width: number; height: number }, Side, Align, { left: number; top: number; side: Side }]>([
    ['fits as asked: under the button, right edges lined up',
      rect(800, 100, 120, 32), { width: 300, height: 80 }, 'bottom', 'end', { left: 620, top: 136, side: 'bottom' }],
    ['a button at the page\'s left edge: the menu moves right, never under the sidebar',
      rect(250, 100, 120, 32), { width: 300, height: 80 }, 'bottom', 'end', { left: 248, top: 136, side: 'bottom' }],
    ['a button at the page\'s right edge, lined up at its start: moves left',
      rect(900, 100, 90, 32), { width: 300, height: 80 }, 'bottom', 'start', { left: 692, top: 136, side: 'bottom' }],
    ['no room below: opens upwards',
      rect(600, 740, 120, 32), { width: 300, height: 80 }, 'bottom', 'end', { left: 420, top: 656, side: 'top' }],
    ['a hint over an opener at the top: goes under it',
      rect(600, 4, 20, 20), { width: 200, height: 60 }, 'top', 'center', { left: 510, top: 28, side: 'bottom' }],
    ['a hint on the right with no room: goes left',
      rect(960, 300, 20, 20), { width: 200, height: 60 }, 'right', 'center', { left: 756, top: 280, side: 'left' }],
    ['no room on either side: stays as asked, inside the page',
      rect(600, 420, 20, 20), { width: 200, height: 790 }, 'top', 'center', { left: 510, top: 8, side: 'top' }],
  ])('%s', (_, anchor, size, side, align, expected) => {
    expect(placeBeside(anchor, size, side, align, page, spacing)).toEqual(expected);
  });
});
