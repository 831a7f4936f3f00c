// The distribution screen as of 5 May 2025: on the small world with no budget, and on the
// same world with a budget set up on 1 April (payouts on the 5th and the 20th).
import type { Locator } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { budgetWorld } from './budgetWorld';
import { refusing, type Refusing } from './refusing';
import { freshFolder, openWorld, saveScreenshots, settled, sharedWorld, type WorldPage } from './screens';

const small = sharedWorld('small');
let budgetDir = '';
beforeAll(async () => {
  budgetDir = await mkdtemp(path.join(tmpdir(), 'korvelin-budget-world-'));
  await budgetWorld(budgetDir);
});
afterAll(async () => {
  if (budgetDir) await rm(budgetDir, { recursive: true, force: true });
});

const NB = '\u00a0';
// Figures are written with no-break spaces: inside numbers, before "₽" and after "≈".
const text = (s: string) => s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`).replace(/≈ /g, `≈${NB}`);

async function openDistribution(dir: string, through?: (s: Parameters<typeof refusing>[0]) => Refusing): Promise<WorldPage> {
  const w = await openWorld(dir, through ? { through } : {});
  await settled(w.backend);
  await w.page.locator('.sidebar').getByRole('button', { name: 'Распределение' }).click();
  await w.page.locator('.dist, .empty-state').first().waitFor();
  await settled(w.backend);
  // Away from the sidebar, whose tooltips would cover the tabs in the pictures.
  await w.page.mouse.move(1200, 790);
  return w;
}

const sent = (w: WorldPage, from: number, name: string) => w.backend.calls.slice(from).filter((c) => c.name === name).map((c) => c.args);
const count = (w: WorldPage, from: number, name: string) => sent(w, from, name).length;
const tab = (w: WorldPage, name: string) => w.page.getByRole('tab', { name });
const cells = (row: Locator) => row.locator('td').allTextContents();
const rowOf = (card: Locator, first: string) => card.locator('tbody tr', { has: card.page().locator('td', { hasText: first }) }).first();

describe('a world with no budget', () => {
  it('plans the coming payout by current balances and asks for roles', async () => {
    const w = await openDistribution(small.dir);
    expect(await w.page.getByRole('tab').allTextContents()).toEqual(['Ближайшая выплата', 'Прошлые выплаты', 'Параметры']);
    const next = w.page.locator('.dist-next');
    expect(await next.locator('.card-title').textContent()).toBe('Следующая выплата · по текущим остаткам ');
    expect(await next.locator('.card-header-right').textContent()).toBe('дни выплат не заданы; остатки на 4 мая');
    expect(await next.locator('.empty-state-title').textContent()).toBe('Параметры распределения не заданы');
    await next.getByRole('button', { name: 'Задать роли счетов' }).click();
    expect(await tab(w, 'Параметры').getAttribute('aria-selected')).toBe('true');
    const roles = await w.page.locator('.budget-accounts tbody tr td:nth-child(2)').allTextContents();
    expect(roles).toEqual(Array(8).fill('Без роли'));
    expect(await w.page.locator('.budget-accounts tbody button[aria-label^="Изменить"]').count()).toBe(6);
  });
});

describe('a world with a budget', () => {
  it('shows the current payout, enters a missing balance and keeps past payouts', async () => {
    const w = await openDistribution(budgetDir);
    expect(await tab(w, 'Текущая выплата').getAttribute('aria-selected')).toBe('true');
    const current = w.page.locator('.dist-current');
    // Balances unknown: what is left cannot be said, and the heading does not start to say it.
    expect(await current.locator('.card-title').textContent()).toBe('Выплата 20 апреля · Работодатель ');
    expect(await current.locator('.card-header-right').textContent()).toBe('пришла 20 апреля; переводы по выпискам по 4 мая');
    const salary = current.locator('.dist-salary');
    expect(await salary.locator('.dist-salary-part').first().textContent()).toBe(text('Выплата = 151 085 ₽'));
    expect(await salary.locator('.dist-salary-part').nth(1).textContent()).toBe('Доступно = остаток неизвестен на 19 апреля + выплата');
    const sber = rowOf(current, 'Пополнить → Счёт sber 3');
    expect(await cells(sber)).toEqual(['Пополнить → Счёт sber 3', text('до лимита 10 000 ₽'), 'не посчитать', text('0 ₽'), 'нет остатка · ввести остаток']);
    expect((await cells(rowOf(current, 'Буфер на счёте Счёт t-bank 1')))[4]).toBe('останется на счёте');
    expect((await cells(rowOf(current, 'Накопления → Счёт alfa 2')))[4]).toBe('посчитается после ввода остатков');
    expect(await current.locator('.dist-footer').textContent()).toBe('Сделано 0 из 2 — и строки, которые пока не проверить.');

    const next = w.page.locator('.dist-next');
    expect(await next.locator('.card-title').textContent()).toBe('Следующая · Выплата 5 мая · Работодатель ');
    expect(await next.locator('.dist-note').textContent()).toBe('Предварительно: пока переводы текущей выплаты не сделаны, остатки здесь их ещё включают.');
    expect(await next.locator('.dist-salary-part').first().textContent()).toBe(`Выплата ≈ ${text('154 806 ₽')} `);
    await saveScreenshots(w.page, 'distribution');

    // A balance entered from the row replans the payout once.
    const from = w.backend.calls.length;
    await sber.getByRole('button', { name: 'нет остатка · ввести остаток' }).click();
    const dialog = w.page.getByRole('dialog', { name: 'Остаток · Счёт sber 3' });
    expect(await dialog.getByRole('textbox', { name: 'На конец дня' }).inputValue()).toBe('19.04.2025');
    await dialog.getByRole('textbox', { name: 'Сумма, ₽' }).fill('8 000');
    await dialog.getByRole('button', { name: 'Сохранить' }).click();
    await expect.poll(() => current.locator('.dist-footer').textContent())
      .toBe(text('Сделано 0 из 2; осталось перевести 2 000 ₽ — и строки, которые пока не проверить.'));
    await settled(w.backend);
    expect(sent(w, from, 'set_snapshot')).toEqual([
      expect.objectContaining({ account: 'sber/schet-3', dayIso: '2025-04-19', amount: '8 000' }),
    ]);
    expect(count(w, from, 'distribution')).toBe(1);
    const after = await cells(rowOf(current, 'Пополнить → Счёт sber 3'));
    expect([after[2], after[4]]).toEqual([text('2 000 ₽'), 'не сделано']);

    await tab(w, 'Прошлые выплаты').click();
    const entries = w.page.locator('.dist-past-entry');
    expect(await entries.count()).toBe(12);
    const days = await w.page.locator('.dist-past-day').allTextContents();
    expect([days[0], days.at(-1)]).toEqual(['20 апреля', '5 ноября 2024']);
    await entries.filter({ hasText: /^5 апреля/ }).click();
    const card = w.page.locator('.dist-past-card');
    expect(await card.locator('.card-header-right').textContent()).toBe('пришла 5 апреля, переводы по 19 апреля');
    const figures = await card.locator('.dist-figures > span').allTextContents();
    expect(figures[0]).toBe(text('Зарплата 154 806 ₽'));
    expect(figures.at(-1)).toBe(text('В накопления 30 000 ₽'));
    await entries.filter({ hasText: /^5 марта/ }).click();
    expect(await card.locator('.dist-note').textContent()).toBe('Параметров на этот день не было — показан только факт: куда ушли деньги.');
  });

  it('edits roles and items, keeping refusals in view', async () => {
    let through: Refusing | undefined;
    const w = await openDistribution(budgetDir, (s) => (through = refusing(s)));
    await tab(w, 'Параметры').click();
    const settings = w.page.locator('.budget');
    expect(await settings.locator('.budget-sources .budget-line').textContent()).toBe('Работодатель · 5 и 20 · изменить');
    const accounts = settings.locator('.budget-accounts tbody tr');
    expect(await accounts.locator('td:nth-child(2)').evaluateAll((c) => c.slice(0, 3).map((e) => e.textContent)))
      .toEqual(['Доходный', 'Накопительный', 'Расходный']);
    expect((await cells(accounts.first()))[5]).toBe('01.04.2025');

    // The emptied buffer and a negative one are the budget's to refuse.
    await settings.getByRole('button', { name: 'Изменить Счёт t-bank 1' }).click();
    const dialog = w.page.getByRole('dialog', { name: 'Распределение · Счёт t-bank 1' });
    const buffer = dialog.getByRole('textbox', { name: 'Буфер — остаётся на счёте, ₽' });
    for (const [typed, refusal] of [['', 'не сумма:'], ['-5', 'сумма не может быть отрицательной']] as const) {
      await buffer.fill(typed);
      await dialog.getByRole('button', { name: 'Сохранить' }).click();
      await expect.poll(() => dialog.locator('.dialog-error').textContent()).toContain(refusal);
    }
    await dialog.getByRole('button', { name: 'Отмена' }).click();

    let from = w.backend.calls.length;
    await settings.getByRole('button', { name: 'Статья', exact: true }).click();
    const item = w.page.getByRole('dialog', { name: 'Новая статья' });
    await item.getByRole('textbox', { name: 'Название' }).fill('Ипотека');
    await item.getByRole('textbox', { name: 'Сумма, ₽' }).fill('26 562,50');
    await item.getByRole('combobox', { name: 'Когда' }).selectOption({ label: 'к числу' });
    await item.getByRole('textbox', { name: 'Число месяца' }).fill('15');
    await item.getByRole('combobox', { name: 'Куда уходят деньги' }).selectOption({ label: 'Счёт sber 3' });
    await item.getByRole('button', { name: 'Сохранить' }).click();
    const items = settings.locator('.budget-items tbody tr');
    await expect.poll(() => items.count()).toBe(1);
    await settled(w.backend);
    expect(sent(w, from, 'budget_edit')).toEqual([
      { edit: { kind: 'item', name: 'Ипотека', amount: '26 562,50', payout: '15', account: 'sber/schet-3' } },
    ]);
    expect(count(w, from, 'distribution')).toBe(1);
    expect((await cells(items.first())).slice(0, 4)).toEqual(['Ипотека', text('26 563 ₽'), 'к 15 числу', '→ Счёт sber 3']);
    await w.page.mouse.move(1200, 790);
    await saveScreenshots(w.page, 'distribution-params');

    // The item opens with its kopecks; a new schedule alone leaves the amount as stored.
    from = w.backend.calls.length;
    await items.first().getByRole('button', { name: 'Изменить Ипотека' }).click();
    const stored = w.page.getByRole('dialog', { name: 'Обязательная статья' });
    expect(await stored.getByRole('textbox', { name: 'Сумма, ₽' }).inputValue()).toBe('26562,50');
    await stored.getByRole('combobox', { name: 'Когда' }).selectOption({ label: 'каждая выплата' });
    await stored.getByRole('button', { name: 'Сохранить' }).click();
    await expect.poll(async () => (await cells(items.first())).slice(0, 4)).toEqual(['Ипотека', text('26 563 ₽'), 'каждая выплата', '→ Счёт sber 3']);
    await settled(w.backend);
    expect(sent(w, from, 'budget_edit')).toEqual([
      { edit: { kind: 'item', name: 'Ипотека', amount: '26562.50', payout: 'all', account: 'sber/schet-3' } },
    ]);
    await items.first().getByRole('button', { name: 'Изменить Ипотека' }).click();
    expect(await stored.getByRole('textbox', { name: 'Сумма, ₽' }).inputValue()).toBe('26562,50');
    await stored.getByRole('button', { name: 'Отмена' }).click();

    through!.refuseOnce('budget_edit', 'база: файл занят');
    from = w.backend.calls.length;
    const remove = async () => {
      await items.first().getByRole('button', { name: 'Снять', exact: true }).click();
      await items.first().getByRole('button', { name: 'Снять?' }).click();
    };
    await remove();
    await expect.poll(() => settings.locator('.budget-error').textContent()).toBe('база: файл занят');
    expect(await items.count()).toBe(1);
    await remove();
    await expect.poll(() => settings.locator('.budget-items .budget-none').textContent()).toBe('Статей нет');
    expect(await settings.locator('.budget-error').count()).toBe(0);
    expect(sent(w, from, 'budget_edit')).toEqual([
      { edit: { kind: 'remove_item', name: 'Ипотека' } },
      { edit: { kind: 'remove_item', name: 'Ипотека' } },
    ]);
  });
});

describe('a fresh folder', () => {
  it('shows only the invitation', async () => {
    const w = await openDistribution(await freshFolder());
    expect(await w.page.locator('.empty-state-title').allTextContents()).toEqual(['Здесь будет план распределения зарплаты']);
    expect(await w.page.getByRole('tab').count()).toBe(0);
  });
});
