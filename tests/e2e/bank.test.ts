// The bank rows of the statements screen on the small world, as of 5 May 2025: against
// the stand, which has no bank windows, and against a bank whose window the test drives.
import type { Locator } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { fakeBank, type FakeBank } from './fakeBank';
import { callCounts, openWorld, saveScreenshots, settled, sharedWorld, worldToday, type WorldPage } from './screens';

const world = sharedWorld('small');

const mayRows = [
  { day: '2025-05-01', kopecks: -45_000, description: 'Кофейня' },
  { day: '2025-05-02', kopecks: -120_000, description: 'Продукты' },
  { day: '2025-05-03', kopecks: 500_000, description: 'Перевод от Анны' },
];

// Each reply line of the row's run as [file, text, badge].
const replyLines = (row: Locator) =>
  row.locator('.fetch-run .reply-row').evaluateAll((rows) =>
    rows.map((r) => [r.querySelector('.reply-file')!.textContent, r.querySelector('.reply-text')!.textContent, r.querySelector('.badge')!.textContent]));

describe('bank rows', () => {
  it('shows the bank closed with what it skips, and the stand refusing to open its window', async () => {
    const w = await openWorld(world.dir);
    const page = w.page;
    await page.locator('.sidebar').getByRole('button', { name: 'Выписки' }).click();
    const row = page.locator('.bank-row[data-bank="t-bank"]');
    await row.waitFor();
    await settled(w.backend);
    await page.mouse.move(1200, 10);
    expect(await row.locator('.bank-row-title').textContent()).toBe('Т-Банк');
    expect(await row.locator('.bank-row-plan').textContent()).toBe('Войдите — счета найдутся сами');
    expect(await row.locator('.bank-row-skipped').allTextContents()).toContain('Счёт t-bank 1: нет файла последней выписки');
    await saveScreenshots(page, 'statements-banks');

    const from = w.backend.calls.length;
    await row.getByRole('button', { name: 'Войти в Т-Банк' }).click();
    await expect.poll(() => row.locator('.error-block').textContent()).toBe('окно банка не открылось: на стенде окон нет');
    expect(w.backend.calls.slice(from).map((c) => c.name)).toEqual(['bank_open', 'banks']);
    expect(await row.locator('.bank-row-plan').textContent()).toBe('Войдите — счета найдутся сами');
  });
});

const tbank = '.bank-row[data-bank="t-bank"]';
const bankCalls = (w: WorldPage, from: number) =>
  w.backend.calls.slice(from).map((c) => c.name).filter((n) => n.startsWith('bank'));

describe('bank rows with a bank window', () => {
  it('runs the planned statements and finds new accounts on logging in, and opens the window on a login error', async () => {
    let bank: FakeBank | undefined;
    const w = await openWorld(await world.copy(), {
      through: (stand) => (bank = fakeBank(stand, {
        today: worldToday,
        planned: [
          // The builder cannot print the world's own rows of 30 April, so the bank's
          // statement starts the day after.
          { account: 't-bank/schet-1', number: '40817810000000001000', delivers: { from: '2025-05-01', rows: mayRows } },
          { account: 't-bank/schet-7', number: '40817840000000001006', delivers: { fail: 'generate-document: ответ 404 · без остатка' } },
        ],
        listed: [{ id: '40817810000000077777', name: 'Накопительный', kind: 'Saving', currency: 'RUB', delivers: { rows: mayRows } }],
      })),
    });
    const page = w.page;
    await page.locator('.sidebar').getByRole('button', { name: 'Выписки' }).click();
    const row = page.locator(tbank);
    await row.locator('.bank-row-plan').waitFor();
    await settled(w.backend);
    expect(await row.locator('.bank-row-plan').textContent())
      .toBe('Следующая выписка — с 30.04.2025: Счёт t-bank 1 · Следующая выписка — с 27.04.2025: Валютный USD 7');
    expect(await row.locator('.bank-row-skipped').count()).toBe(0);

    await row.getByRole('button', { name: 'Войти в Т-Банк' }).click();
    await expect.poll(() => row.locator('.bank-row-plan').textContent()).toBe('Войдите в окне банка — после входа выписки загрузятся сами');
    await settled(w.backend);

    // Logging in brings the missing statements and lists the new accounts by itself.
    const login = w.backend.calls.length;
    bank!.window.login();
    const head = row.locator('.fetch-run-head');
    await expect.poll(() => head.textContent()).toBe('Обновлено 1 счёт · +3 операции · в 12:00');
    await expect.poll(() => row.locator('.bank-row-note').textContent()).toBe('Новые счета в банке: 1 — у каждого выберите период первой выписки');
    await settled(w.backend);
    expect(bankCalls(w, login)).toEqual(['banks', 'bank_fetch', 'banks', 'bank_accounts']);
    expect(callCounts(w.backend, login).overview).toBe(1);
    expect(await row.locator('.bank-row-title').textContent()).toBe('Т-Банквход выполнен');
    expect(await row.locator('.bank-row-plan').textContent())
      .toBe('Следующая выписка — с 05.05.2025: Счёт t-bank 1 · Следующая выписка — с 27.04.2025: Валютный USD 7');
    // Folded to the failure with its retry.
    expect(await replyLines(row)).toEqual([
      ['Валютный USD 7 · 27.04.2025 — 05.05.2025', 'generate-document: ответ 404 · без остатка', 'ошибка'],
    ]);
    expect(await row.locator('.fetch-run').getByRole('button', { name: 'Повторить' }).count()).toBe(1);
    expect(await row.locator('.new-bank-account-meta').allTextContents()).toEqual(['накопительный · RUB · …7777']);
    await page.mouse.move(1200, 10);
    await saveScreenshots(page, 'statements-bank-run');

    // Again: the statement is the one already stored, and nothing reloads.
    const again = w.backend.calls.length;
    await row.getByRole('button', { name: 'Повторить' }).click();
    await expect.poll(() => head.textContent()).toBe('Обновлено 1 счёт · новых операций нет · в 12:00');
    await settled(w.backend);
    expect(bankCalls(w, again)).toEqual(['bank_fetch', 'banks']);
    expect(callCounts(w.backend, again).overview).toBeUndefined();
    await head.click();
    expect(await replyLines(row)).toEqual([
      ['Счёт t-bank 1 · 05.05.2025 — 05.05.2025', 'уже загружена', 'без изменений'],
      ['Валютный USD 7 · 27.04.2025 — 05.05.2025', 'generate-document: ответ 404 · без остатка', 'ошибка'],
    ]);

    // A login error shows and opens the bank window for the user.
    bank!.answerOnce('bank_fetch', { err: 'войдите в банк' });
    const refused = w.backend.calls.length;
    await row.getByRole('button', { name: 'Обновить выписки' }).click();
    await expect.poll(() => row.locator('.error-block').textContent()).toBe('войдите в банк');
    await settled(w.backend);
    expect(w.backend.calls.slice(refused).filter((c) => c.name.startsWith('bank_')).map((c) => [c.name, c.args])).toEqual([
      ['bank_fetch', { id: 't-bank' }],
      ['bank_open', { id: 't-bank' }],
    ]);
  });
});
