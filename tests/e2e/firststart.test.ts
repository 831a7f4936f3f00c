// The first start on an empty data folder, as of 5 May 2025.
import { describe, expect, it } from 'vitest';
import { fakeBank, type FakeBank } from './fakeBank';
import { freshFolder, openWorld, saveScreenshots, settled, worldToday, type WorldPage } from './screens';
import { substituting, type Substituting } from './substituting';

const since = (w: WorldPage, from: number) =>
  w.backend.calls.slice(from).filter((c) => c.name === 'registry_edit').map((c) => (c.args as { edit: unknown }).edit);

const saving = { id: '40817810000000055555', name: 'Накопительный', kind: 'Saving', currency: 'RUB' };
const savingRows = [
  { day: '2024-06-25', kopecks: 10_000_000, description: 'Пополнение с карты' },
  { day: '2025-01-25', kopecks: 84_250, description: 'Проценты на остаток' },
  { day: '2025-04-25', kopecks: -2_000_000, description: 'Перевод на карту' },
];

describe('first start', () => {
  it('saves the owner name and phone, and retries only what was not stored', async () => {
    let through: Substituting | undefined;
    const w = await openWorld(await freshFolder(), { through: (stand) => (through = substituting(stand)) });
    const page = w.page;
    await page.locator('.owner-form').waitFor();
    await settled(w.backend);
    await page.mouse.move(1200, 10);
    const step1 = page.locator('.first-start-step').first();
    expect(await step1.locator('.first-start-number').textContent()).toBe('1');
    expect(await step1.locator('.owner-submit').textContent()).toBe('Сохранить');
    expect(await page.locator('.first-start-bank-head').textContent()).toBe('Т-Банк — автоматически · счета и выписки найдутся сами');
    expect(await page.locator('.tbank-start').getByRole('button').allTextContents()).toEqual(['Войти в Т-Банк']);
    await saveScreenshots(page, 'firststart');

    const directory = (await w.backend.invoke('directory', {})) as { ok: { parties: Array<{ id: number; owner: boolean }> } };
    const owner = directory.ok.parties.find((p) => p.owner)!.id;
    through!.answerOnce('registry_edit', { err: 'база: занято' }, (args) => (args as { edit: { pattern?: string } }).edit.pattern === 'phone:79001234567');

    await step1.locator('.owner-name').fill('  Иванов   Иван ');
    await step1.locator('.owner-phone').fill('8 (900) 123-45-67');
    const first = w.backend.calls.length;
    await step1.locator('.owner-submit').click();
    await expect.poll(() => step1.locator('.owner-error').textContent()).toBe('база: занято');
    expect(since(w, first)).toEqual([
      { op: 'add_alias', party: owner, pattern: 'Иванов Иван' },
      { op: 'add_alias', party: owner, pattern: 'phone:79001234567' },
    ]);
    // The name is stored: the step is done and the fields keep their text for the retry.
    await expect.poll(() => step1.getByRole('img', { name: 'готово' }).count()).toBe(1);
    expect(await step1.locator('.owner-chip-text').allTextContents()).toEqual(['Иванов Иван']);
    expect(await step1.locator('.owner-phone').inputValue()).toBe('8 (900) 123-45-67');
    expect(await step1.locator('.owner-submit').textContent()).toBe('Добавить');

    const retry = w.backend.calls.length;
    await step1.locator('.owner-submit').click();
    await expect.poll(() => step1.locator('.owner-chip-text').allTextContents()).toEqual(['Иванов Иван', 'телефон +79001234567']);
    expect(since(w, retry)).toEqual([{ op: 'add_alias', party: owner, pattern: 'phone:79001234567' }]);
    expect(await step1.locator('.owner-error').count()).toBe(0);
    expect(await step1.locator('.owner-name').inputValue()).toBe('');
    await settled(w.backend);
    await saveScreenshots(page, 'firststart-owner');
  });

  it('lists the accounts in the bank on logging in and adds one with its first statement', async () => {
    let bank: FakeBank | undefined;
    const w = await openWorld(await freshFolder(), {
      // A bare system's locale: the day field still reads and takes the day first.
      lang: 'C.UTF-8',
      through: (stand) => (bank = fakeBank(stand, {
        today: worldToday,
        listed: [
          // The bank gives the statement up to the day before today.
          { ...saving, delivers: { to: '2025-05-04', rows: savingRows } },
          { id: '40817810000000066666', name: 'Основной', kind: 'Current', currency: 'RUB', delivers: { rows: savingRows } },
        ],
      })),
    });
    const page = w.page;
    const start = page.locator('.tbank-start');
    await start.getByRole('button', { name: 'Войти в Т-Банк' }).click();
    await expect.poll(() => start.locator('.tbank-start-line > span').first().textContent())
      .toBe('Войдите в окне банка — после входа окно скроется, а счета найдутся сами');
    await settled(w.backend);

    // No account yet: nothing to fetch, only the search.
    const login = w.backend.calls.length;
    bank!.window.login();
    await expect.poll(() => start.locator('.tbank-start-status').textContent()).toBe('Счетов в банке: 2 — у каждого выберите период');
    await settled(w.backend);
    expect(w.backend.calls.slice(login).map((c) => c.name).filter((n) => n.startsWith('bank'))).toEqual(['banks', 'bank_accounts']);
    expect(await start.locator('.new-bank-account-meta').allTextContents()).toEqual(['накопительный · RUB · …5555', 'текущий · RUB · …6666']);
    await page.mouse.move(1200, 10);
    await saveScreenshots(page, 'firststart-bank');

    const row = start.locator('.new-bank-account').first();
    await row.getByRole('radio', { name: 'с даты' }).click();
    const since = row.getByRole('textbox', { name: 'С даты' });
    expect(await since.inputValue()).toBe('01.01.2025');
    const add = row.getByRole('button', { name: 'Добавить и получить выписку' });
    // A text that is not a whole allowed day fetches nothing: the button is off while it
    // stands and once the field is left, which then says why; no day is kept behind it.
    const noSuchDay = 'Нет такого дня — введите его как ДД.ММ.ГГГГ';
    const wrong = w.backend.calls.length;
    for (const [typed, said] of [
      ['06.05.2026', 'Не позже 05.05.2025'], ['31.04.2025', noSuchDay], ['31.02.2025', noSuchDay], ['29.02.2025', noSuchDay],
      ['', 'Введите день как ДД.ММ.ГГГГ'],
    ] as const) {
      await since.fill(typed);
      expect(await add.isDisabled(), typed).toBe(true);
      await since.blur();
      expect([await since.inputValue(), await row.locator('.day-field-problem').textContent()], typed).toEqual([typed, said]);
      expect(await add.isDisabled(), typed).toBe(true);
    }
    expect(w.backend.calls.slice(wrong).filter((c) => c.name === 'bank_fetch_account')).toEqual([]);
    await saveScreenshots(page, 'firststart-bank-since-wrong');
    // The day of the twelve months' choice, typed day first.
    await since.fill('06.05.2024');
    expect(await row.locator('.day-field-problem').count()).toBe(0);
    await saveScreenshots(page, 'firststart-bank-since');
    const adding = w.backend.calls.length;
    await row.getByRole('button', { name: 'Добавить и получить выписку' }).click();
    await expect.poll(() => row.locator('.new-bank-account-mismatch').textContent())
      .toBe('· запрошено 06.05.2024–05.05.2025, банк выдал 06.05.2024–04.05.2025');
    expect(await row.locator('.new-bank-account-text').textContent()).toBe('+3 операции, остаток на 05.05.2025');
    expect(await row.locator('.new-bank-account-name').textContent()).toBe('Накопительный');
    await start.locator('.imported-banner').waitFor();
    expect(await start.locator('.tbank-start-status').textContent()).toBe('Счетов в банке: 1 — у каждого выберите период');
    const sent = w.backend.calls.slice(adding);
    expect(sent.filter((c) => c.name === 'bank_fetch_account').map((c) => c.args)).toEqual([
      { id: 't-bank', account: { id: saving.id, name: 'Накопительный', kind: 'Saving', currency: 'RUB' }, from: '2024-05-06' },
    ]);
    expect(sent.filter((c) => c.name === 'adopt_pdf').map((c) => c.args)).toEqual([
      { inbox: expect.any(String), folder: null, name: 'Накопительный' },
    ]);

    // The books now hold an account, and the block stays until the user leaves it.
    await expect.poll(() => page.locator('.sidebar').getByText('Накопительный').count()).toBe(1);
    await settled(w.backend);
    const step2 = page.locator('.first-start-step').nth(1);
    expect(await step2.getByRole('img', { name: 'готово' }).count()).toBe(1);
    expect(await page.locator('.first-start').count()).toBe(1);
    await page.mouse.move(1200, 10);
    await saveScreenshots(page, 'firststart-bank-added');
    await start.locator('.imported-banner').getByRole('button', { name: 'Перейти к обзору' }).click();
    await expect.poll(() => page.locator('.first-start').count()).toBe(0);
  });
});
