import { useState } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ConfirmButton, DayField, Dialog, Field, FileDropZone, Hint, InlineEdit, ListRow, SegmentedControl, Tooltip, focusRow,
  keepPrivateFromReaders, useDebounced, usePrivate, useStoredFlag, useStoredWidth,
} from '../src/components';
import { byLabel, byText, click, enter, fire, flush, key, leave, mount, type, unmountAll } from './dom';

afterEach(() => {
  unmountAll();
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('ConfirmButton', () => {
  it('acts only on a second click while still armed', async () => {
    const action = vi.fn();
    const root = await mount(<ConfirmButton onConfirm={action} icon="trash" size="icon" aria-label="Удалить карту" />);
    const button = root.querySelector('button')!;

    await click(button);
    expect(button.textContent).toBe('Удалить?');
    expect(button.className).toContain('btn-danger');
    expect(button.className).toContain('btn-sm');

    await leave(button);
    expect(button.textContent).toBe('');
    await click(button);
    expect(action).not.toHaveBeenCalled();

    await fire(button, new FocusEvent('blur'));
    await click(button);
    expect(action).not.toHaveBeenCalled();

    await click(button);
    expect(action).toHaveBeenCalledTimes(1);
    expect(button.textContent).toBe('');
  });
});

describe('FileDropZone', () => {
  const pdf = (name: string) => new File(['%PDF'], name, { type: 'application/pdf' });

  function drop(zone: Element, files: File[]) {
    const event = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'dataTransfer', { value: { files, types: ['Files'] } });
    return fire(zone, event);
  }

  // As the browser's chooser does: a change event only when the choice differs from what
  // the input already holds.
  async function choose(input: HTMLInputElement, files: File[]) {
    const before = input.value;
    const list = new DataTransfer();
    for (const f of files) list.items.add(f);
    input.files = list.files;
    if (input.value !== before) await fire(input, new Event('change', { bubbles: true }));
  }

  it('ignores drops and clicks while busy', async () => {
    const onFiles = vi.fn();
    const opened = vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(() => undefined);
    const root = await mount(<FileDropZone accept=".pdf" onFiles={onFiles} busy title="Перетащите выписки" />);
    const zone = root.querySelector('.dropzone')!;

    await drop(zone, [pdf('a.pdf')]);
    await click(zone.querySelector('.dropzone-title'));
    await click(zone);
    expect(onFiles).not.toHaveBeenCalled();
    expect(opened).not.toHaveBeenCalled();
    expect(zone.querySelector('button')!.disabled).toBe(true);
    expect(zone.className).toContain('dropzone-busy');
  });

  it('hands over dropped files in order and opens the chooser once per click', async () => {
    const onFiles = vi.fn();
    const opened = vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(() => undefined);
    const root = await mount(<FileDropZone accept=".pdf" onFiles={onFiles} title="Перетащите выписки" />);
    const zone = root.querySelector('.dropzone')!;

    await drop(zone, [pdf('1.pdf'), pdf('2.pdf')]);
    await drop(zone, []);
    expect(onFiles.mock.calls.map(([files]) => files.map((f: File) => f.name))).toEqual([['1.pdf', '2.pdf']]);

    await click(zone.querySelector('.dropzone-title'));
    await click(byText(zone, 'button', 'Выбрать файлы'));
    expect(opened).toHaveBeenCalledTimes(2);
  });

  it('delivers the same chosen file twice in a row', async () => {
    const onFiles = vi.fn();
    const root = await mount(<FileDropZone accept=".pdf" onFiles={onFiles} title="Перетащите выписки" />);
    const input = root.querySelector<HTMLInputElement>('input[type="file"]')!;
    expect(input.multiple).toBe(true);
    expect(input.accept).toBe('.pdf');

    const file = pdf('выписка.pdf');
    await choose(input, [file]);
    await choose(input, [file]);
    expect(onFiles).toHaveBeenCalledTimes(2);
    expect(onFiles.mock.calls[1]![0]).toEqual([file]);
  });
});

describe('InlineEdit', () => {
  async function startEditing(onSave: (text: string) => Promise<unknown>) {
    const root = await mount(<InlineEdit value="Сбербанк" onSave={onSave} />);
    await click(byLabel(root, 'Изменить'));
    const input = root.querySelector<HTMLInputElement>('input')!;
    expect(input.value).toBe('Сбербанк');
    expect(document.activeElement).toBe(input);
    return { root, input };
  }

  it('saves nothing when only blanks at the ends changed', async () => {
    const onSave = vi.fn(() => Promise.resolve());
    const { root, input } = await startEditing(onSave);
    await type(input, '  Сбербанк \u00a0');
    await key(input, 'Enter');
    expect(onSave).not.toHaveBeenCalled();
    expect(root.querySelector('input')).toBeNull();
  });

  it('saves the trimmed text once and ends editing', async () => {
    const onSave = vi.fn(() => Promise.resolve());
    const { root, input } = await startEditing(onSave);
    await type(input, '  Сбер ');
    await key(input, 'Enter');
    await fire(input, new FocusEvent('blur'));
    expect(onSave.mock.calls).toEqual([['Сбер']]);
    expect(root.querySelector('input')).toBeNull();
    expect(root.textContent).toContain('Сбербанк');
  });

  it('keeps editing with the reason under the input when the save fails', async () => {
    const { root, input } = await startEditing(() => Promise.reject(new Error('Error: такое имя уже есть')));
    await type(input, 'Т-Банк');
    await fire(input, new FocusEvent('blur'));
    expect(root.querySelector('[role="alert"]')?.textContent).toBe('такое имя уже есть');
    expect(input.isConnected).toBe(true);
    expect(input.disabled).toBe(false);

    await key(input, 'Escape');
    expect(root.querySelector('input')).toBeNull();
    expect(root.querySelector('[role="alert"]')).toBeNull();
  });
});

describe('Hint', () => {
  it('opens on hover after the delay and closes when the pointer leaves', async () => {
    vi.useFakeTimers();
    const root = await mount(<Hint title="Остаток" text="Сумма на 1 мая" />);
    const button = byLabel(root, 'Остаток')!;
    await enter(button);
    expect(document.querySelector('[role="tooltip"]')).toBeNull();
    vi.advanceTimersByTime(900);
    await flush();
    expect(button.getAttribute('aria-expanded')).toBe('true');
    expect(document.querySelector('[role="tooltip"]')?.textContent).toBe('ОстатокСумма на 1 мая');
    await leave(button);
    expect(button.getAttribute('aria-expanded')).toBe('false');
    expect(document.querySelector('[role="tooltip"]')).toBeNull();
  });

  it('stays pinned after the pointer leaves until another hint opens', async () => {
    vi.useFakeTimers();
    const root = await mount(
      <div>
        <Hint title="Первая" text="раз" />
        <Hint title="Вторая" text="два" />
      </div>,
    );
    const first = byLabel(root, 'Первая')!;
    const second = byLabel(root, 'Вторая')!;

    await click(first);
    await leave(first);
    expect(first.getAttribute('aria-expanded')).toBe('true');

    await enter(second);
    vi.advanceTimersByTime(900);
    await flush();
    expect(second.getAttribute('aria-expanded')).toBe('true');
    expect(first.getAttribute('aria-expanded')).toBe('false');
    expect([...document.querySelectorAll('[role="tooltip"]')].map((t) => t.textContent)).toEqual(['Втораядва']);
  });

  it('puts a hint away on Escape, the key taken so that what holds it stays open', async () => {
    vi.useFakeTimers();
    const root = await mount(
      <div>
        <Hint title="Остаток" text="текст" />
        <Tooltip text="Закажет выписку"><button type="button">Получить</button></Tooltip>
      </div>,
    );
    const escape = async (el: Element) => {
      const e = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
      await fire(el, e);
      return e.defaultPrevented;
    };
    const hint = byLabel(root, 'Остаток')!;
    await enter(hint);
    vi.advanceTimersByTime(900);
    await flush();
    expect(hint.getAttribute('aria-expanded')).toBe('true');
    expect(await escape(hint)).toBe(true);
    expect(hint.getAttribute('aria-expanded')).toBe('false');
    // Closed, Escape is left to whatever holds it.
    expect(await escape(hint)).toBe(false);

    const anchor = root.querySelector('.tip-anchor')!;
    await enter(anchor);
    vi.advanceTimersByTime(900);
    await flush();
    expect(document.querySelector('[role="tooltip"]')?.textContent).toBe('Закажет выписку');
    expect(await escape(anchor.querySelector('button')!)).toBe(true);
    expect(document.querySelector('[role="tooltip"]')).toBeNull();
    expect(await escape(anchor.querySelector('button')!)).toBe(false);
  });

  it('unpins on a second click and on Escape', async () => {
    const root = await mount(<Hint title="Остаток" text="текст" />);
    const button = byLabel(root, 'Остаток')!;
    await click(button);
    await click(button);
    expect(button.getAttribute('aria-expanded')).toBe('false');
    await click(button);
    await key(document.body, 'Escape');
    expect(button.getAttribute('aria-expanded')).toBe('false');
  });
});

describe('SegmentedControl', () => {
  const choices = [
    { value: 'a', label: 'Месяц' },
    { value: 'b', label: 'Квартал' },
    { value: 'c', label: 'Год' },
  ] as const;

  it.each([
    ['c', 'ArrowRight', 'a'],
    ['c', 'ArrowDown', 'a'],
    ['a', 'ArrowLeft', 'c'],
    ['b', 'ArrowUp', 'a'],
    ['b', 'Home', 'a'],
    ['a', 'End', 'c'],
  ])('from %s, %s chooses %s', async (from, pressed, to) => {
    const onChange = vi.fn();
    const root = await mount(<SegmentedControl value={from} onChange={onChange} choices={choices} label="Вид периода" />);
    const chosen = root.querySelector('[aria-checked="true"]')!;
    await key(chosen, pressed);
    expect(onChange.mock.calls).toEqual([[to]]);
  });

  it('keeps only the chosen choice in the tab order and focuses the one moved to', async () => {
    function Live() {
      const [value, setValue] = useState<string>('c');
      return <SegmentedControl value={value} onChange={setValue} choices={choices} label="Вид периода" />;
    }
    const root = await mount(<Live />);
    expect(root.querySelector('[role="radiogroup"]')!.getAttribute('aria-label')).toBe('Вид периода');
    await key(root.querySelector('[aria-checked="true"]'), 'ArrowRight');
    const radios = [...root.querySelectorAll<HTMLElement>('[role="radio"]')];
    expect(radios.map((r) => [r.getAttribute('aria-checked'), r.tabIndex])).toEqual([['true', 0], ['false', -1], ['false', -1]]);
    expect(document.activeElement).toBe(radios[0]);
  });

  it('goes on from the choice the keyboard is on when the screen refuses a choice', async () => {
    // As the period picker does with «С зарплаты» when no salary was found.
    const onChange = vi.fn();
    const root = await mount(<SegmentedControl value="a" onChange={onChange} choices={choices} label="Вид периода" />);
    const radios = [...root.querySelectorAll<HTMLElement>('[role="radio"]')];
    await key(radios[0], 'ArrowRight');
    expect(document.activeElement).toBe(radios[1]);
    await key(radios[1], 'ArrowRight');
    expect(document.activeElement).toBe(radios[2]);
    expect(onChange.mock.calls).toEqual([['b'], ['c']]);
  });
});

describe('Dialog', () => {
  it('focuses the first enabled input, keeps Tab inside and gives the focus back', async () => {
    function Screen() {
      const [open, setOpen] = useState(false);
      return (
        <div>
          <button type="button" onClick={() => setOpen(true)}>Новый договор</button>
          <Dialog open={open} onOpenChange={setOpen} title="Новый договор" description="Счёт для выписки">
            <input aria-label="Номер" disabled />
            <input aria-label="Название" />
            <button type="button">Сохранить</button>
          </Dialog>
        </div>
      );
    }
    const root = await mount(<Screen />);
    const opener = root.querySelector('button')!;
    opener.focus();
    await click(opener);

    const dialog = document.querySelector('dialog')!;
    expect(dialog.open).toBe(true);
    expect(document.getElementById(dialog.getAttribute('aria-labelledby')!)?.textContent).toBe('Новый договор');
    expect(document.activeElement).toBe(byLabel(dialog, 'Название'));

    byText(dialog, 'button', 'Сохранить')!.focus();
    await key(document.activeElement, 'Tab');
    expect(document.activeElement).toBe(byLabel(dialog, 'Закрыть'));

    await key(document.activeElement, 'Escape');
    expect(document.querySelector('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('closes with a press outside the box but not inside it', async () => {
    const onOpenChange = vi.fn();
    await mount(<Dialog open onOpenChange={onOpenChange} title="Удалить?"><p>текст</p></Dialog>);
    await fire(document.querySelector('.dialog p'), new MouseEvent('mousedown', { bubbles: true }));
    expect(onOpenChange).not.toHaveBeenCalled();
    await fire(document.querySelector('dialog'), new MouseEvent('mousedown', { bubbles: true }));
    expect(onOpenChange.mock.calls).toEqual([[false]]);
  });
});

describe('stored values', () => {
  const bounds = { initial: 264, min: 200, max: 480 };
  let width: { value: number; set: (w: number) => void };
  function Probe() {
    const [value, set] = useStoredWidth('sidebar', bounds);
    width = { value, set };
    return null;
  }

  beforeEach(() => localStorage.clear());

  it.each([
    ['100', 200],
    ['900', 480],
    ['abc', 264],
    ['0', 264],
    ['', 264],
    [null, 264],
    ['300.6', 301],
  ])('a stored width of %j opens at %i', async (stored, opens) => {
    if (stored !== null) localStorage.setItem('korvelin.width.sidebar', stored);
    await mount(<Probe />);
    expect(width.value).toBe(opens);
  });

  it('clamps, rounds and writes back every width set', async () => {
    await mount(<Probe />);
    for (const [set, kept] of [[1000, '480'], [250.4, '250'], [10, '200']] as const) {
      await flush();
      width.set(set);
      await flush();
      expect([width.value, localStorage.getItem('korvelin.width.sidebar')]).toEqual([Number(kept), kept]);
    }
  });

  it('reads a flag as on only for "1" and writes "1" or "0"', async () => {
    let flag: readonly [boolean, (on: boolean) => void] = [false, () => undefined];
    function Flag({ initial }: { initial: boolean }) {
      flag = useStoredFlag('sidebar-folded', initial);
      return null;
    }
    localStorage.setItem('korvelin.sidebar-folded', 'true');
    await mount(<Flag initial />);
    expect(flag[0]).toBe(false);
    flag[1](true);
    expect(localStorage.getItem('korvelin.sidebar-folded')).toBe('1');
    unmountAll();
    localStorage.clear();
    await mount(<Flag initial />);
    expect(flag[0]).toBe(true);
  });
});

describe('focusRow', () => {
  it('focuses the row with that id on the next frame and scrolls only as far as needed', async () => {
    const root = await mount(
      <div>
        <ListRow rowId="op-1" title="Кофе" />
        <ListRow rowId={'op-"2"'} title="Чай" selected />
      </div>,
    );
    const row = root.querySelector<HTMLElement>('.list-row-selected')!;
    const scrolled = vi.spyOn(row, 'scrollIntoView');
    focusRow('op-"2"');
    expect(document.activeElement).not.toBe(row);
    await new Promise((r) => requestAnimationFrame(r));
    expect(document.activeElement).toBe(row);
    expect(scrolled).toHaveBeenCalledWith({ block: 'nearest', inline: 'nearest' });
  });
});

describe('useDebounced', () => {
  it('follows the input once it stayed unchanged for the delay', async () => {
    vi.useFakeTimers();
    let shown = '';
    let setText: (t: string) => void = () => undefined;
    function Search() {
      const [text, set] = useState('');
      setText = set;
      shown = useDebounced(text);
      return null;
    }
    await mount(<Search />);
    for (const t of ['к', 'ко', 'коф']) {
      await act(() => setText(t));
      await act(() => void vi.advanceTimersByTime(200));
    }
    expect(shown).toBe('');
    await act(() => void vi.advanceTimersByTime(50));
    expect(shown).toBe('коф');
  });
});

describe('Field', () => {
  it('wraps the control in its label, or ties them by id when there is a hint', async () => {
    const plain = await mount(<Field label="Сумма"><input /></Field>);
    expect(plain.querySelector('label input')).not.toBeNull();

    const hinted = await mount(
      <div>
        <Field label="Шаблон" hint="Часть описания операции"><input /></Field>
        <Field label={<b>Счёт</b>} hint="Куда пришли деньги"><select id="account" /></Field>
      </div>,
    );
    const [first, second] = [...hinted.querySelectorAll('.field')];
    const input = first!.querySelector('input')!;
    expect(input.id).not.toBe('');
    expect(first!.querySelector('label')!.htmlFor).toBe(input.id);
    expect(first!.querySelector('label input')).toBeNull();
    expect(byLabel(first!, 'Шаблон')?.tagName).toBe('BUTTON');
    expect(second!.querySelector('label')!.htmlFor).toBe('account');
    expect(byLabel(second!, 'Пояснение')?.tagName).toBe('BUTTON');
  });
});

describe('DayField', () => {
  // A day field inside an owner that takes what it hands, as the period picker and the
  // dialogs do.
  async function owned(initial: string, mode: 'filter' | 'form' = 'filter') {
    const days: Array<string | null> = [];
    let setOutside: (day: string) => void = () => undefined;
    function Owner() {
      const [day, setDay] = useState(initial);
      setOutside = setDay;
      return <Field label="На конец дня"><DayField mode={mode} value={day} max="2025-05-05" onDay={(d) => { days.push(d); setDay(d ?? ''); }} /></Field>;
    }
    const root = await mount(<Owner />);
    const input = root.querySelector('input')!;
    const said = () => root.querySelector('.day-field-problem')?.textContent ?? null;
    const leave = () => fire(input, new FocusEvent('blur'));
    return { days, input, said, leave, setOutside: (day: string) => act(() => setOutside(day)) };
  }

  it('keeps a wrong day as typed, says which day it holds instead, and shows a day set from outside', async () => {
    const f = await owned('2025-05-05');
    expect(f.input.value).toBe('05.05.2025');
    await type(f.input, '31.04.2025');
    expect(f.said()).toBe('Нет такого дня — введите его как ДД.ММ.ГГГГ');
    await f.leave();
    expect([f.input.value, f.said()]).toEqual(['31.04.2025', 'Нет такого дня — оставлен 05.05.2025']);
    expect(f.input.getAttribute('aria-invalid')).toBe('true');
    await type(f.input, '1.5.2025');
    expect(f.said()).toBeNull();
    await f.setOutside('2024-12-31');
    await flush();
    expect(f.input.value).toBe('31.12.2024');
    // The day went out while typed wrong, came back when the field was left.
    expect(f.days).toEqual([null, '2025-05-05', '2025-05-01']);
  });

  it('judges a day only once it is whole or left, takes an ISO day and writes what it took day first', async () => {
    // [typed, said while typing, shown and said once left, the day held then]
    const cases: Array<[string, string | null, string, string | null, string]> = [
      ['01.03.20', null, '01.03.20', 'Нет такого дня — оставлен 05.05.2025', '2025-05-05'],
      ['06.05.202', null, '06.05.202', 'Нет такого дня — оставлен 05.05.2025', '2025-05-05'],
      ['06.05.2025', 'Не позже 05.05.2025', '06.05.2025', 'Не позже 05.05.2025 — оставлен 05.05.2025', '2025-05-05'],
      ['5.3.2025', null, '05.03.2025', null, '2025-03-05'],
      ['2025-03-15', null, '15.03.2025', null, '2025-03-15'],
      ['2025-02-29', 'Нет такого дня — введите его как ДД.ММ.ГГГГ', '2025-02-29', 'Нет такого дня — оставлен 05.05.2025', '2025-05-05'],
      ['', null, '', 'Введите день как ДД.ММ.ГГГГ — оставлен 05.05.2025', '2025-05-05'],
    ];
    for (const [typed, typing, shown, left, held] of cases) {
      const f = await owned('2025-05-05');
      await type(f.input, typed);
      expect(f.said(), typed).toBe(typing);
      expect(f.input.value, typed).toBe(typed);
      await f.leave();
      expect([f.input.value, f.said(), f.days.at(-1)], typed).toEqual([shown, left, held]);
      unmountAll();
    }
  });

  it('keeps no day in a field that held none', async () => {
    const f = await owned('');
    await f.leave();
    expect([f.input.value, f.said(), f.days]).toEqual(['', null, []]);
    await type(f.input, '31.04.2025');
    await f.leave();
    expect([f.input.value, f.said(), f.days]).toEqual(['31.04.2025', 'Нет такого дня — день не выбран', [null]]);
  });

  it('in a form keeps no day: a wrong text holds none, and leaving it says why and hands nothing back', async () => {
    // [typed, said once left, the days handed]
    const cases: Array<[string, string | null, Array<string | null>]> = [
      ['31.02.2025', 'Нет такого дня — введите его как ДД.ММ.ГГГГ', [null]],
      ['29.02.2025', 'Нет такого дня — введите его как ДД.ММ.ГГГГ', [null]],
      ['', 'Введите день как ДД.ММ.ГГГГ', [null]],
      ['06.05.2025', 'Не позже 05.05.2025', [null]],
      ['01.03.20', 'Нет такого дня — введите его как ДД.ММ.ГГГГ', [null]],
      ['5.3.2025', null, ['2025-03-05']],
    ];
    for (const [typed, left, days] of cases) {
      const f = await owned('2025-05-05', 'form');
      await type(f.input, typed);
      await f.leave();
      expect([f.input.value, f.said(), f.days], typed).toEqual([typed === '5.3.2025' ? '05.03.2025' : typed, left, days]);
      expect(f.input.getAttribute('aria-invalid'), typed).toBe(String(left !== null));
      unmountAll();
    }
    // Mended, the day typed is the day held.
    const f = await owned('2025-05-05', 'form');
    await type(f.input, '31.02.2025');
    await f.leave();
    await type(f.input, '28.02.2025');
    await f.leave();
    expect([f.input.value, f.said(), f.days]).toEqual(['28.02.2025', null, [null, '2025-02-28']]);
  });
});

describe('usePrivate', () => {
  it('follows the root\'s private mark as it is switched', async () => {
    function Said() {
      return <button type="button" aria-label={usePrivate() ? 'В архив нельзя' : 'В архив нельзя: 8 829 ₽'} />;
    }
    const root = await mount(<Said />);
    const button = root.querySelector('button')!;
    expect(button.getAttribute('aria-label')).toBe('В архив нельзя: 8 829 ₽');
    document.documentElement.setAttribute('data-private', '');
    await flush();
    expect(button.getAttribute('aria-label')).toBe('В архив нельзя');
    document.documentElement.removeAttribute('data-private');
    await flush();
    expect(button.getAttribute('aria-label')).toBe('В архив нельзя: 8 829 ₽');
  });
});

describe('keepPrivateFromReaders', () => {
  const read = (el: Element | null) => el && [el.getAttribute('role'), el.getAttribute('aria-label')];
  // What assistive technology gets of `root`: its text, an element's name in place of its
  // content where it has one.
  const said = (root: Element): string => [...root.childNodes].map((n) => {
    if (n.nodeType === Node.TEXT_NODE) return n.textContent ?? '';
    if (!(n instanceof Element)) return '';
    return n.getAttribute('aria-label') ?? said(n);
  }).join('');
  // What the page shows of `root`: its text, or what a masked element draws of it.
  const drawn = (root: Element): string => [...root.childNodes].map((n) => {
    if (n.nodeType === Node.TEXT_NODE) return n.textContent ?? '';
    if (!(n instanceof Element)) return '';
    return n.getAttribute('data-shown') ?? drawn(n);
  }).join('');

  let stop: () => void = () => undefined;
  beforeEach(() => {
    stop = keepPrivateFromReaders();
  });
  afterEach(() => {
    stop();
    document.documentElement.removeAttribute('data-private');
  });
  const privateMode = async (on: boolean) => {
    if (on) document.documentElement.setAttribute('data-private', '');
    else document.documentElement.removeAttribute('data-private');
    await flush();
  };

  it('leaves no private text in the page for assistive technology, names it «скрыто», draws it still, and gives back what was there', async () => {
    let setNamed: (n: string | null) => void = () => undefined;
    function Screen() {
      const [named, set] = useState<string | null>('Счёт Иванова');
      setNamed = set;
      return (
        <div>
          <p class="line">Итого <span class="num">1 000<span class="kop">,50</span> ₽</span> за май</p>
          <p class="desc"><span class="sensitive">Перевод <span class="num">300 ₽</span> Иванову</span></p>
          <button type="button" class="sensitive" aria-label={named ?? undefined}>Иванов</button>
          <p class="with-control"><span class="sensitive">Петров <button type="button">ещё</button></span></p>
          <input class="num" value="1 000" readOnly />
          <svg><text class="num">5 000</text></svg>
        </div>
      );
    }
    const root = await mount(<Screen />);
    const [line, desc] = [root.querySelector('.line')!, root.querySelector('.desc')!];
    const button = root.querySelector('button.sensitive')!;
    expect([said(line), drawn(line), read(button)]).toEqual(['Итого 1 000,50 ₽ за май', 'Итого 1 000,50 ₽ за май', [null, 'Счёт Иванова']]);
    await privateMode(true);
    expect([said(line), drawn(line), line.textContent]).toEqual(['Итого скрыто за май', 'Итого 1 000,50 ₽ за май', 'Итого  за май']);
    // A private text holding a figure: one image, drawn whole, not two.
    expect([said(desc), drawn(desc), desc.querySelectorAll('[role="img"]').length]).toEqual(['скрыто', 'Перевод 300 ₽ Иванову', 1]);
    expect(read(button)).toEqual([null, 'скрыто']);
    // A block with a control in it is left to its parts; a field, and a drawing's text too.
    expect(read(root.querySelector('.with-control .sensitive'))).toEqual([null, null]);
    expect(read(root.querySelector('input'))).toEqual([null, null]);
    expect(read(root.querySelector('svg text'))).toEqual([null, null]);
    // A name the page sets while private is kept for later.
    await act(() => setNamed('Счёт Петрова'));
    await flush();
    expect(read(button)).toEqual([null, 'скрыто']);
    await privateMode(false);
    expect([said(line), drawn(line), said(desc), read(button)]).toEqual(['Итого 1 000,50 ₽ за май', 'Итого 1 000,50 ₽ за май', 'Перевод 300 ₽ Иванову', [null, 'Счёт Петрова']]);
    expect(document.querySelectorAll('[data-hidden-text], [data-own-name], [data-own-role], [data-shown]')).toHaveLength(0);
  });

  it('follows the page as it draws, moves and removes masked text while private', async () => {
    type Row = { id: number; sum: string | null };
    let setRows: (rows: Row[]) => void = () => undefined;
    function Rows() {
      const [rows, set] = useState<Row[]>([{ id: 1, sum: '10 ₽' }, { id: 2, sum: '20 ₽' }]);
      setRows = set;
      return (
        <ul>
          {rows.map((r) => (
            <li key={r.id}>
              {`№${r.id} `}
              {r.sum !== null && <span class="num">{r.sum}</span>}
              {r.id > 2 && <b>новая</b>}
              {' ·'}
            </li>
          ))}
        </ul>
      );
    }
    const root = await mount(<Rows />);
    await privateMode(true);
    const lines = () => [...root.querySelectorAll('li')].map((li) => [said(li), drawn(li)]);
    const expected = (rows: Row[]) => rows.map((r) => {
      const tail = `${r.id > 2 ? 'новая' : ''} ·`;
      return [`№${r.id} ${r.sum === null ? '' : 'скрыто'}${tail}`, `№${r.id} ${r.sum ?? ''}${tail}`];
    });
    expect(lines()).toEqual(expected([{ id: 1, sum: '10 ₽' }, { id: 2, sum: '20 ₽' }]));
    const steps: Row[][] = [
      [{ id: 1, sum: '11 ₽' }, { id: 2, sum: null }],
      [{ id: 3, sum: '30 ₽' }, { id: 1, sum: '11 ₽' }, { id: 2, sum: '22 ₽' }],
      [{ id: 2, sum: '22 ₽' }, { id: 3, sum: null }, { id: 1, sum: '' }],
      [{ id: 1, sum: '12 ₽' }],
    ];
    for (const rows of steps) {
      await act(() => setRows(rows));
      await flush();
      expect(lines(), JSON.stringify(rows)).toEqual(expected(rows));
    }
    await privateMode(false);
    expect(lines()).toEqual([['№1 12 ₽ ·', '№1 12 ₽ ·']]);
  });
});
