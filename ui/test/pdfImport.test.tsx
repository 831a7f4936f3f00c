import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ImportReply, UnknownContract } from '../src/client/records';
import { PdfImport } from '../src/statements';
import { byText, click, fire, flush, mount, type, unmountAll } from './dom';
import type { Deferred } from './fakeBridge';
import { account } from './records';

// Each command waits for the test to answer it.
const bridge = await vi.hoisted(async () => {
  const { fakeBridge, deferred: later } = await import('./fakeBridge');
  const pending: Array<{ cmd: string; args: Record<string, unknown>; answer: Deferred<unknown> }> = [];
  const b = fakeBridge((cmd, args) => {
    const answer = later<unknown>();
    pending.push({ cmd, args, answer });
    return answer.promise;
  });
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { pending });
});

const contract: UnknownContract = {
  bank: 't-bank', bank_name: 'Т-Банк', tail: '2345', kind: 'счёт физлица', currency: 'RUB',
  period_from: '2025-05-01', period_to: '2025-05-04',
};
const reply = (file: string, over: Partial<ImportReply> = {}): ImportReply => ({
  file, ok: true, message: '', account: 'Текущий', added: 3, replaced: 0, level: null, skipped: 0, pending: 0, folder: null, known: false, snapshot: null, inbox: null,
  unknown: null, ...over,
});
const newContract = (file: string, bank = 't-bank') =>
  reply(file, { ok: false, account: null, added: 0, message: 'договора нет', inbox: file, unknown: { ...contract, bank } });

const pdf = (name: string) => new File(['%PDF-1.4'], name, { type: 'application/pdf' });

function drop(root: Element, files: File[]) {
  const event = new Event('drop', { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'dataTransfer', { value: { files, types: ['Files'] } });
  return fire(root.querySelector('.dropzone'), event);
}

// Answers the oldest open command, after checking it is the one expected.
async function answer(cmd: string, value: unknown, fail = false) {
  await flush();
  const open = bridge.pending.shift();
  expect(open?.cmd).toBe(cmd);
  if (fail) open!.answer.reject(value);
  else open!.answer.resolve(value);
  await flush();
}

const lines = (root: Element) =>
  [...root.querySelectorAll('.reply-row')].map((r) => [r.querySelector('.reply-file')!.textContent, r.querySelector('.badge')!.textContent]);

const tbank = [
  account({ id: 't-bank/usd', name: 'Долларовый', bank: 't-bank', currency: 'USD', data_to: '2025-04-30' }),
  account({ id: 't-bank/old', name: 'Старый', bank: 't-bank', currency: 'RUB', data_to: '2024-01-31', archived: true }),
];

beforeEach(() => {
  bridge.calls.length = 0;
  bridge.pending.length = 0;
});
afterEach(unmountAll);

describe('PdfImport', () => {
  it('sends one file at a time, keeps the last list until the new batch answers, and reloads once', async () => {
    const imported = vi.fn();
    const root = await mount(<PdfImport accounts={tbank} onImported={imported} next={<p class="next">Дальше</p>} />);
    await drop(root, [pdf('a.pdf')]);
    await answer('import_pdf', reply('a.pdf'));
    expect(imported).toHaveBeenCalledTimes(1);
    expect(root.querySelector('.next')).not.toBeNull();

    await drop(root, [pdf('b.pdf'), pdf('c.pdf'), pdf('d.pdf')]);
    expect(root.querySelector('.dropzone-title')!.textContent).toBe('Загружаю…');
    expect(bridge.pending.map((p) => p.args.name)).toEqual(['b.pdf']);
    expect(lines(root)).toEqual([['a.pdf', 'загружена']]);
    // Busy: another drop is not taken.
    await drop(root, [pdf('e.pdf')]);
    await answer('import_pdf', 'транспорт оборвался', true);
    expect(lines(root)).toEqual([['b.pdf', 'ошибка']]);
    expect(root.querySelector('.reply-text')!.textContent).toBe('транспорт оборвался');
    expect(root.querySelector('.next')).toBeNull();
    expect(bridge.pending.map((p) => p.args.name)).toEqual(['c.pdf']);
    await answer('import_pdf', reply('c.pdf', { ok: false, message: 'не сошлось', account: null }));
    await answer('import_pdf', reply('d.pdf', { known: true }));
    expect(lines(root)).toEqual([['b.pdf', 'ошибка'], ['c.pdf', 'ошибка'], ['d.pdf', 'без изменений']]);
    expect(bridge.calls.map((c) => c.args.name)).toEqual(['a.pdf', 'b.pdf', 'c.pdf', 'd.pdf']);
    // A known file still counts as loaded.
    expect(imported).toHaveBeenCalledTimes(2);
    expect(root.querySelector('.dropzone-title')!.textContent).toBe('Перетащите сюда выписки');
  });

  it('refuses a file past a statement\'s size by its size, unread and unsent', async () => {
    const big = pdf('big.pdf');
    let read = false;
    Object.defineProperty(big, 'size', { value: 50 * 1024 * 1024 + 1 });
    big.arrayBuffer = () => { read = true; return Promise.resolve(new ArrayBuffer(0)); };
    const root = await mount(<PdfImport accounts={[]} onImported={vi.fn()} />);
    await drop(root, [big, pdf('small.pdf')]);
    await answer('import_pdf', reply('small.pdf'));
    expect(read).toBe(false);
    expect(bridge.calls.map((c) => c.args.name)).toEqual(['small.pdf']);
    expect(lines(root)).toEqual([['big.pdf', 'ошибка'], ['small.pdf', 'загружена']]);
    expect(root.querySelector('.reply-text')!.textContent).toBe('PDF не открывается: big.pdf: файл больше 50 МиБ');
  });

  it('does not reload after a batch with nothing loaded', async () => {
    const imported = vi.fn();
    const root = await mount(<PdfImport accounts={[]} onImported={imported} />);
    await drop(root, [pdf('x.pdf')]);
    await answer('import_pdf', reply('x.pdf', { ok: false, message: 'не выписка' }));
    expect(imported).not.toHaveBeenCalled();
    expect(root.querySelector('dialog')).toBeNull();
  });

  it('opens the dialog on the first new contract only, and on another line by its button', async () => {
    const imported = vi.fn();
    const root = await mount(<PdfImport accounts={tbank} onImported={imported} />);
    await drop(root, [pdf('one.pdf'), pdf('two.pdf')]);
    await answer('import_pdf', newContract('one.pdf'));
    expect(root.querySelector('dialog')).toBeNull();
    await answer('import_pdf', newContract('two.pdf', 'alfa'));
    expect(imported).not.toHaveBeenCalled();
    const dialog = () => root.querySelector('dialog')!;
    expect([...dialog().querySelectorAll('option')].map((o) => o.textContent)).toEqual(['Старый · RUB · в архиве', 'Долларовый · USD']);

    // The other bank has no account: only a name is asked for.
    await click(byText(dialog(), 'button', 'Не заводить счёт'));
    expect(root.querySelector('dialog')).toBeNull();
    await click(root.querySelectorAll('.reply-row')[1]!.querySelector('button'));
    expect(dialog().querySelector('[role="radiogroup"]')).toBeNull();
    expect(dialog().querySelector('select')).toBeNull();
    const submit = byText(dialog(), 'button', 'Завести и загрузить') as HTMLButtonElement;
    expect(submit.disabled).toBe(true);
    await type(dialog().querySelector('input')!, '   ');
    expect(submit.disabled).toBe(true);
    await type(dialog().querySelector('input')!, '  Накопительный ');
    expect(submit.disabled).toBe(false);

    // Refusals stay inside the dialog and change nothing.
    await click(submit);
    expect(submit.disabled).toBe(true);
    await answer('adopt_pdf', reply('two.pdf', { ok: false, message: 'счёт с таким названием уже есть' }));
    expect(dialog().querySelector('.contract-error')!.textContent).toBe('счёт с таким названием уже есть');
    expect(bridge.calls.at(-1)!.args).toEqual({ inbox: 'two.pdf', folder: null, name: 'Накопительный' });
    await click(submit);
    await answer('adopt_pdf', new Error('стенд не работает'), true);
    expect(dialog().querySelector('.contract-error')!.textContent).toBe('стенд не работает');
    expect(imported).not.toHaveBeenCalled();

    await click(submit);
    await answer('adopt_pdf', reply('Накопительный/2025-05-01_2025-05-04.pdf', { added: 3 }));
    expect(root.querySelector('dialog')).toBeNull();
    expect(lines(root)).toEqual([['one.pdf', 'новый договор'], ['two.pdf', 'загружена']]);
    expect(root.querySelectorAll('.reply-row')[1]!.querySelector('.reply-text')!.textContent).toBe('+3 операции');
    expect(imported).toHaveBeenCalledTimes(1);
  });

  it('continues the chosen account of the contract\'s bank', async () => {
    const root = await mount(<PdfImport accounts={tbank} onImported={() => {}} />);
    await drop(root, [pdf('one.pdf')]);
    await answer('import_pdf', newContract('one.pdf'));
    const dialog = root.querySelector('dialog')!;
    const select = dialog.querySelector('select')!;
    select.value = 't-bank/usd';
    await fire(select, new Event('change', { bubbles: true }));
    await click(byText(dialog, 'button', 'Завести и загрузить'));
    expect(bridge.pending[0]!.args).toEqual({ inbox: 'one.pdf', folder: 't-bank/usd', name: '' });
    await answer('adopt_pdf', reply('x', { added: 0, replaced: 2 }));
    expect(root.querySelector('.reply-text')!.textContent).toBe('новых операций нет, 2 операции обновлены по свежей справке');
  });
});
