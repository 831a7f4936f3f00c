import { render } from 'preact';
import { describe, expect, it } from 'vitest';
import { Money, NumbersInText } from '../src/format';

function html(node: preact.ComponentChild): HTMLElement {
  const root = document.createElement('div');
  render(node, root);
  return root;
}

describe('Money', () => {
  it('draws one unbreakable figure with a dim fraction and symbol', () => {
    const root = html(<Money amount="-1234.5" currency="USD" approx />);
    const figure = root.firstElementChild as HTMLElement;
    expect(figure.className).toBe('num');
    expect(figure.style.whiteSpace).toBe('nowrap');
    expect(figure.textContent).toBe('≈\u00a0\u22121\u00a0234,50\u00a0$');
    const dim = [...figure.querySelectorAll('span')].map((s) => s.textContent);
    expect(dim).toEqual(['≈\u00a0', ',50', '\u00a0$']);
  });

  it('leaves out the fraction with whole units and the symbol when bare', () => {
    const root = html(<Money amount="999.50" whole bare />);
    expect(root.textContent).toBe('1\u00a0000');
    expect(root.querySelectorAll('span span')).toHaveLength(0);
  });
});

describe('NumbersInText', () => {
  it('inserts outside text as text and marks its figures', () => {
    const root = html(<NumbersInText text={'<img src=x onerror=alert(1)> 1\u00a0500\u00a0₽'} />);
    expect(root.querySelector('img')).toBeNull();
    expect(root.textContent).toBe('<img src=x onerror=alert(1)> 1\u00a0500\u00a0₽');
    expect([...root.querySelectorAll('.num')].map((e) => e.textContent)).toEqual(['1', '1\u00a0500\u00a0₽']);
  });

  it('keeps a percent and other units on one line with their figure', () => {
    const root = html(<NumbersInText text="по шкале 13–22 %, ступени 2,4 / 5 млн ₽; 400 000 ₽ за 3 года" />);
    const kept = [...root.querySelectorAll('.num-unit')].map((e) => e.textContent);
    expect(kept).toEqual(['13–22 %', '2,4 / 5 млн ₽', '400 000 ₽']);
    expect(root.querySelectorAll('.num:not(.num-unit)')).toHaveLength(1);
  });
});
