// Notices run on fake timers; the bridge answers from the test's own function.
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BooksProvider, type Edit } from '../src/client';
import { NoticeProvider, useNotice, useRegistryEdit } from '../src/notice';
import { byText, click, enter, flush, key, leave, mount, unmountAll } from './dom';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = { answer: (_cmd: string, _args: Record<string, unknown>): Promise<unknown> => Promise.resolve(null) };
  const b = fakeBridge((cmd, args) => state.answer(cmd, args));
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});

let sendEdit: (edit: Edit, detail?: string) => Promise<void>;
let showNotice: ReturnType<typeof useNotice>;

function Screen() {
  sendEdit = useRegistryEdit();
  showNotice = useNotice();
  return null;
}

// As a screen would, from an event handler.
const send = (edit: Edit, detail?: string) => act(() => sendEdit(edit, detail));
const notify = (n: Parameters<typeof showNotice>[0]) => act(() => showNotice(n));

async function mountNotices() {
  const root = await mount(
    <BooksProvider>
      <NoticeProvider>
        <Screen />
      </NoticeProvider>
    </BooksProvider>,
  );
  await flush();
  return root;
}

const strip = () => document.querySelector<HTMLElement>('.notice-strip')!;
const notice = () => document.querySelector<HTMLElement>('.notice');
const undoButton = () => byText(strip(), 'button', 'Отменить');
const overviews = () => bridge.calls.filter((c) => c.cmd === 'overview').length;
const edits = () => bridge.calls.filter((c) => c.cmd === 'registry_edit').map((c) => c.args.edit);

async function pass(ms: number) {
  vi.advanceTimersByTime(ms);
  await flush();
}

// The notice on screen stays exactly `ms` more milliseconds.
async function staysFor(ms: number) {
  await pass(ms - 1);
  expect(notice()).not.toBeNull();
  await pass(1);
  expect(notice()).toBeNull();
}

// What the fake backend answers as an edit's inverse: a marker named after the edit, no
// real edit, which the client must send back unread.
function undoMarker(op: string, id?: number): Edit {
  return (id === undefined ? { op: `undo_${op}` } : { op: `undo_${op}`, id }) as unknown as Edit;
}

// The backend: every edit answers with its inverse, named after it.
function answerEdits(inverse: (edit: Edit) => Edit | null, undoFails?: string) {
  bridge.state.answer = (cmd, args) => {
    if (cmd === 'overview') return Promise.resolve({ today: '2025-05-10', accounts: [] });
    if (cmd !== 'registry_edit') return Promise.resolve(null);
    const edit = args.edit as Edit;
    if (edit.op.startsWith('undo_')) return undoFails ? Promise.reject(undoFails) : Promise.resolve(null);
    return Promise.resolve(inverse(edit));
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  bridge.calls.length = 0;
  answerEdits((edit) => undoMarker(edit.op, 'id' in edit ? edit.id : undefined));
});
afterEach(() => {
  unmountAll();
  vi.useRealTimers();
});

describe('notice after a registry edit', () => {
  it('offers undo for 8 s', async () => {
    await mountNotices();
    await send({ op: 'delete_card', tail: '7007' });
    await flush();
    expect(strip().getAttribute('role')).toBe('status');
    expect(strip().getAttribute('aria-live')).toBe('polite');
    expect(notice()?.textContent).toContain('Карта удалена');
    expect(undoButton()).toBeDefined();
    await staysFor(8000);
  });

  it('pauses while the pointer rests on it and resumes with the time left', async () => {
    await mountNotices();
    await send({ op: 'mark', label: 'Пятёрочка', pattern: 'PYATEROCHKA' }, 'Пятёрочка');
    await flush();
    expect(notice()?.textContent).toContain('Сторона названа · Пятёрочка');
    await pass(3000);
    await enter(notice());
    await pass(20000);
    expect(notice()).not.toBeNull();
    await leave(notice());
    await staysFor(5000);
  });

  it('pauses while the focus is inside', async () => {
    await mountNotices();
    await send({ op: 'mark', label: 'Пятёрочка', pattern: 'PYATEROCHKA' });
    await flush();
    undoButton()!.focus();
    await flush();
    await pass(30000);
    expect(notice()).not.toBeNull();
    undoButton()!.blur();
    await flush();
    await pass(8000);
    expect(notice()).toBeNull();
  });

  it('keeps only the second of two quick edits, and undoes only that one', async () => {
    await mountNotices();
    await send({ op: 'delete_alias', id: 1 });
    await send({ op: 'delete_party', id: 2 });
    await flush();
    expect(document.querySelectorAll('.notice')).toHaveLength(1);
    expect(notice()?.textContent).toContain('Сторона удалена');

    // The second notice has its own full time.
    await pass(7999);
    expect(notice()).not.toBeNull();
    await click(undoButton());
    expect(edits()).toEqual([
      { op: 'delete_alias', id: 1 },
      { op: 'delete_party', id: 2 },
      { op: 'undo_delete_party', id: 2 },
    ]);
  });

  it('shows no "Отменить" when the backend gave no inverse', async () => {
    answerEdits(() => null);
    await mountNotices();
    await send({ op: 'reject_proposal', id: 3 });
    await flush();
    expect(notice()?.textContent).toContain('Предложение отклонено');
    expect(undoButton()).toBeUndefined();
    await staysFor(5000);
  });

  it('shows nothing for an edit without a notice text, and passes a failure on', async () => {
    await mountNotices();
    await send({ op: 'rename_account', folder: 'tbank/card', name: 'Магнит' });
    await flush();
    expect(notice()).toBeNull();

    bridge.state.answer = () => Promise.reject('сторона не найдена');
    await expect(sendEdit({ op: 'delete_party', id: 9 })).rejects.toBe('сторона не найдена');
    await flush();
    expect(notice()).toBeNull();
  });
});

describe('undo', () => {
  it('has a key: Ctrl+Z anywhere but in a field undoes the notice on screen, once', async () => {
    await mountNotices();
    const field = document.createElement('input');
    document.body.append(field);
    try {
      await send({ op: 'delete_party', id: 7 });
      await flush();
      expect(undoButton()?.getAttribute('aria-keyshortcuts')).toBe('Control+Z');
      // In a field the key is the field's own undo.
      await key(field, 'z', { ctrlKey: true });
      await key(document.body, 'z', { ctrlKey: true, shiftKey: true });
      expect(edits()).toEqual([{ op: 'delete_party', id: 7 }]);
      await key(document.body, 'z', { ctrlKey: true });
      await key(document.body, 'z', { ctrlKey: true });
      expect(edits()).toEqual([{ op: 'delete_party', id: 7 }, { op: 'undo_delete_party', id: 7 }]);
      expect(notice()?.textContent).toBe('Отменено');
    } finally {
      field.remove();
    }
  });

  it('says "Отменено" for 5 s and reloads every screen', async () => {
    await mountNotices();
    const before = overviews();
    await send({ op: 'delete_category', id: 4 });
    await flush();
    await click(undoButton());
    expect(edits().at(-1)).toEqual({ op: 'undo_delete_category', id: 4 });
    expect(notice()?.textContent).toBe('Отменено');
    expect(notice()?.className).not.toContain('notice-critical');
    expect(undoButton()).toBeUndefined();
    expect(overviews()).toBe(before + 1);
    await staysFor(5000);
  });

  it('says "Не отменено" with the reason in red for 10 s, and still reloads', async () => {
    answerEdits((edit) => undoMarker(edit.op), 'Error: правило уже удалено');
    await mountNotices();
    const before = overviews();
    await send({ op: 'delete_category_rule', id: 5 });
    await flush();
    await click(undoButton());
    expect(notice()?.textContent).toContain('Не отменено · правило уже удалено');
    expect(notice()?.className).toContain('notice-critical');
    expect(overviews()).toBe(before + 1);
    await staysFor(10000);
  });

  it('hides the notice at once while the undo runs', async () => {
    let finish!: () => void;
    await mountNotices();
    await notify({ text: 'Остаток записан', undo: () => new Promise<void>((r) => (finish = r)) });
    await flush();
    await click(undoButton());
    expect(notice()).toBeNull();
    finish();
    await flush();
    expect(notice()?.textContent).toBe('Отменено');
  });
});

describe('closing', () => {
  it('closes by its button and by Escape inside it', async () => {
    await mountNotices();
    await notify({ text: 'Правило добавлено' });
    await flush();
    await click(strip().querySelector('[aria-label="Закрыть уведомление"]'));
    expect(notice()).toBeNull();

    await notify({ text: 'Правило добавлено' });
    await flush();
    await key(notice(), 'Escape');
    expect(notice()).toBeNull();
  });

  it('refuses useNotice outside the provider', async () => {
    function Orphan() {
      useNotice();
      return null;
    }
    await expect(mount(<Orphan />)).rejects.toThrow('NoticeProvider не подключён');
  });
});
