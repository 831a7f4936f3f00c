// Naming a counterparty: the category the card would show afterwards, the preview box, and
// the dialog's previews on a bridge whose answers the test holds back.
import { h } from 'preact';
import { useState } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BooksProvider } from '../src/client';
import type { MarkPreview } from '../src/client/records';
import { NoticeProvider } from '../src/notice';
import { categoryAfterNaming, MarkPreviewPanel, NameDialog, namedDetail } from '../src/naming';
import { deferred, type Deferred } from './fakeBridge';
import { byText, click, flush, mount, type, unmountAll } from './dom';
import { op } from './records';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = { answer: (_cmd: string, _args: Record<string, unknown>): Promise<unknown> => Promise.resolve(null) };
  const b = fakeBridge((cmd, args) => state.answer(cmd, args));
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});

afterEach(() => {
  unmountAll();
  vi.useRealTimers();
});

const categories = [
  { id: 8, name: 'Прочее' },
  { id: 14, name: 'Супермаркеты' },
];
const parties = [
  { label: 'Пятёрочка', category: 14 },
  { label: 'Без категории', category: null },
];
const spending = (over: Parameters<typeof op>[0] = {}) =>
  op({ group: 'трата', income_side: false, category: 'Прочее', category_code: 'other', ...over });

describe('categoryAfterNaming', () => {
  it('shows no change for a manual choice or an empty label', () => {
    expect(categoryAfterNaming(spending({ category_manual: true }), 'Пятёрочка', parties, categories)).toBeNull();
    expect(categoryAfterNaming(spending({ category_manual: true }), 'Ромашка', parties, categories)).toBeNull();
    expect(categoryAfterNaming(spending(), '', parties, categories)).toBeNull();
  });

  it("takes an existing party's category unless the operation is already in it", () => {
    expect(categoryAfterNaming(spending(), 'Пятёрочка', parties, categories)).toBe('Супермаркеты');
    expect(categoryAfterNaming(spending({ income_side: true, group: 'поступление' }), 'Пятёрочка', parties, categories))
      .toBe('Супермаркеты');
    expect(categoryAfterNaming(spending({ category: 'Супермаркеты', category_code: null }), 'Пятёрочка', parties, categories))
      .toBeNull();
  });

  it('lets a new label stand in for the category of an outgoing spending without a real one', () => {
    const cases: Array<[string, Parameters<typeof op>[0], string | null]> = [
      ['other', {}, 'Ромашка · по стороне'],
      ['refund', { category: 'Возврат', category_code: 'refund' }, 'Ромашка · по стороне'],
      ['by party', { category: 'Магазин 90', category_code: null, category_party: true }, 'Ромашка · по стороне'],
      ['a real category', { category: 'Супермаркеты', category_code: null }, null],
      ['incoming', { income_side: true }, null],
      ['not a spending', { group: 'вне итогов' }, null],
    ];
    for (const [name, over, shown] of cases) {
      expect(categoryAfterNaming(spending(over), 'Ромашка', parties, categories), name).toBe(shown);
    }
    // A party of that label without a category of its own is no different.
    expect(categoryAfterNaming(spending(), 'Без категории', parties, categories)).toBe('Без категории · по стороне');
  });
});

describe('notice detail', () => {
  it('takes the noun by the count', () => {
    expect([1, 3, 26].map((n) => namedDetail('Ромашка', n))).toEqual([
      '«Ромашка» — у 1 операции', '«Ромашка» — у 3 операций', '«Ромашка» — у 26 операций',
    ]);
  });
});

function markPreview(over: Partial<MarkPreview> = {}): MarkPreview {
  return { gain: 0, already: 0, taken: [], samples: [], ...over };
}

const panel = (props: Partial<Parameters<typeof MarkPreviewPanel>[0]>) =>
  mount(h(MarkPreviewPanel, { preview: null, error: null, label: 'X', stale: false, ...props }));

describe('MarkPreviewPanel', () => {
  it('says when nothing new is found and how many carry the label already', async () => {
    const root = await panel({ preview: markPreview({ already: 4 }) });
    expect(root.querySelector('.mark-preview-head')!.textContent).toBe(
      'Правило не находит новых операций · уже с этим названием: 4');
  });

  it('lists the samples as written and the operations another label keeps', async () => {
    const root = await panel({
      label: 'Ромашка',
      stale: true,
      preview: markPreview({
        gain: 26,
        taken: [{ label: 'X', count: 2 }, { label: 'без стороны', count: 35 }],
        samples: [{ id: 7, date: '2025-04-24', title: '<счёт организации> <b>', kind: '', amount: '-1500.00', currency: 'RUB' }],
      }),
    });
    expect(root.querySelector('.mark-preview-head')!.textContent).toBe('Сторону «Ромашка» получат операций: 26');
    expect(root.querySelector('.mark-preview')!.classList.contains('mark-preview-stale')).toBe(true);
    const sample = root.querySelector('.mark-preview-sample')!;
    expect(sample.querySelector('.mark-preview-title')!.textContent).toBe('<счёт организации> <b>');
    expect(sample.querySelector('b')).toBeNull();
    expect(sample.textContent).toBe('24.04.2025<счёт организации> <b>−1\u00a0500,00\u00a0₽');
    expect([...root.querySelectorAll('.mark-preview-taken')].map((p) => p.textContent)).toEqual([
      'Ещё 2 совпали, но их узнаёт «X» — его правило длиннее.',
      'Ещё 35 совпали с текстом выписки, но правило их не узнаёт — номер карты в нём уже заменён.',
    ]);
  });

  it("shows an error alone, the caller's gain text and extra lines otherwise, and nothing without either", async () => {
    const failed = await panel({ preview: markPreview({ gain: 3 }), error: 'правило не разобрать' });
    expect(failed.textContent).toBe('правило не разобрать');
    expect(failed.querySelector('.mark-preview')).toBeNull();

    const own = await panel({
      preview: markPreview({ gain: 3 }),
      gainText: (gain) => `Отметит своим счётом: ${gain}`,
      extra: h('p', { class: 'extra' }, 'ещё строка'),
    });
    expect(own.querySelector('.mark-preview-head')!.textContent).toBe('Отметит своим счётом: 3');
    expect(own.querySelector('.mark-preview .extra')!.textContent).toBe('ещё строка');

    expect((await panel({})).innerHTML).toBe('');
  });
});

describe('NameDialog', () => {
  const unnamed = op({ id: 2593, title: 'Оплата по счёту', party_unnamed: true, category: 'Прочее', category_code: 'other' });

  // The backend: the suggestion and the directory at once, each preview held until the test answers it.
  function holdPreviews(): Array<{ args: Record<string, unknown>; reply: Deferred<unknown> }> {
    const held: Array<{ args: Record<string, unknown>; reply: Deferred<unknown> }> = [];
    bridge.state.answer = (cmd, args) => {
      if (cmd === 'mark_suggest') return Promise.resolve([{ pattern: '40702810900000054321', kind: 'счёт получателя' }]);
      if (cmd === 'directory') return Promise.resolve({ accounts: [], parties: [], categories: [], cards: [], proposals: [] });
      if (cmd === 'mark_preview') {
        const reply = deferred<unknown>();
        held.push({ args, reply });
        return reply.promise;
      }
      return Promise.resolve(null);
    };
    return held;
  }

  // The dialog in a host that opens it again on demand, as the card does.
  let reopen: () => void = () => {};
  let shown = unnamed;
  function Host() {
    const [open, setOpen] = useState(true);
    reopen = () => setOpen(true);
    return h(NameDialog, { op: shown, open, onOpenChange: setOpen, onSaved: () => {} });
  }

  async function openDialog(of = unnamed) {
    shown = of;
    await mount(h(BooksProvider, null, h(NoticeProvider, null, h(Host, null))));
    await flush();
    const dialog = () => document.querySelector<HTMLElement>('.dialog');
    const label = () => dialog()!.querySelector<HTMLInputElement>('input')!;
    const submit = () => dialog()!.querySelector<HTMLButtonElement>('button[type="submit"]')!;
    return { dialog, label, submit };
  }

  const pass = async (ms: number) => {
    vi.advanceTimersByTime(ms);
    await flush();
  };

  it('shows only the answer to the newest pair, dimmed until it comes', async () => {
    vi.useFakeTimers();
    const held = holdPreviews();
    const { dialog: box, label: field, submit: button } = await openDialog();
    const dialog = box()!;
    const label = field();
    const submit = button;
    await pass(400);
    expect(held).toHaveLength(0);

    await type(label, 'Ром');
    await pass(300);
    await type(label, 'Ромашка ');
    await pass(300);
    expect(held.map((p) => p.args)).toEqual([
      { label: 'Ром', pattern: '40702810900000054321' },
      { label: 'Ромашка', pattern: '40702810900000054321' },
    ]);
    held[1]!.reply.resolve(markPreview({ gain: 26 }));
    await flush();
    held[0]!.reply.resolve(markPreview({ gain: 1 }));
    await flush();
    expect(dialog.querySelector('.mark-preview-head')!.textContent).toBe('Сторону «Ромашка» получат операций: 26');
    expect(submit().textContent).toBe('Назвать · 26');
    expect(submit().disabled).toBe(false);

    await type(label, 'Ромашка ООО');
    expect(dialog.querySelector('.mark-preview')!.classList.contains('mark-preview-stale')).toBe(true);
    expect(submit().disabled).toBe(true);
    await pass(300);
    expect(dialog.querySelector('.mark-preview')!.classList.contains('mark-preview-stale')).toBe(true);
    held[2]!.reply.reject('правило не разобрать');
    await flush();
    expect(dialog.querySelector('.mark-preview')).toBeNull();
    expect(dialog.querySelector('.mark-preview-error')!.textContent).toBe('правило не разобрать');
    expect(submit().disabled).toBe(true);
  });

  it('opens with the side\'s name chosen, so that what is typed replaces it', async () => {
    holdPreviews();
    const { label } = await openDialog(op({ ...unnamed, party: 'Ромашка', party_unnamed: false }));
    expect(document.activeElement).toBe(label());
    expect(label().value).toBe('Ромашка');
    expect([label().selectionStart, label().selectionEnd]).toEqual([0, 'Ромашка'.length]);
  });

  it('drops an answer that comes after closing, and the next opening starts afresh', async () => {
    vi.useFakeTimers();
    const held = holdPreviews();
    const { dialog, label } = await openDialog();
    await type(label(), 'Ромашка');
    await pass(300);
    expect(held).toHaveLength(1);
    await click(byText(dialog()!, 'button', 'Отмена'));
    expect(dialog()).toBeNull();
    await act(() => reopen());
    await flush();
    expect(label().value).toBe('');
    held[0]!.reply.resolve(markPreview({ gain: 26 }));
    await flush();
    expect(dialog()!.querySelector('.mark-preview')).toBeNull();
    expect(dialog()!.querySelector<HTMLButtonElement>('button[type="submit"]')!.textContent).toBe('Назвать');
  });
});
