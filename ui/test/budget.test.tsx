import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BudgetAccountRow, BudgetItemRow, Distribution } from '../src/client/records';
import { BudgetSettings } from '../src/distribution';
import { NavigationProvider } from '../src/frame';
import { byLabel, byText, click, fire, mount, type, unmountAll } from './dom';
import { settle } from './fakeBridge';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = { refusal: null as string | null };
  const b = fakeBridge((cmd) => {
    if (cmd === 'budget_edit' && state.refusal !== null) return Promise.reject(new Error(state.refusal));
    return Promise.resolve(null);
  });
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});

function row(over: Partial<BudgetAccountRow>): BudgetAccountRow {
  return { account: 'sber/schet-3', name: 'Счёт sber 3', currency: 'RUB', role: 'none', mode: null, amount: null, payouts: 'all', since: null, ...over };
}

const item: BudgetItemRow = { name: 'Ипотека', amount: '26562.50', payout: '15', account: 'sber/schet-3', since: '2025-05-05' };

function distribution(over: Partial<Distribution> = {}): Distribution {
  return {
    today: '2025-05-05', current: null, next: {} as Distribution['next'], payouts: [],
    accounts: [
      row({ account: 'usd/schet-4', name: 'Счёт usd 4', currency: 'USD' }),
      row({ role: 'expense', mode: 'limit', amount: '10000.00', since: '2025-04-01' }),
      row({ account: 't-bank/schet-1', name: 'Счёт t-bank 1', role: 'income', amount: '20000.00', since: '2025-04-01' }),
      row({ account: 'alfa/schet-2', name: 'Счёт alfa 2', role: 'savings', since: '2025-04-01' }),
    ],
    items: [],
    sources: [{ party: 2, label: 'Работодатель', days: [5, 20] }],
    ...over,
  };
}

async function settings(data = distribution()) {
  const saved = vi.fn();
  const root = await mount(<NavigationProvider><BudgetSettings data={data} onSaved={saved} /></NavigationProvider>);
  return { root, saved };
}

const dialog = () => document.querySelector<HTMLElement>('.dialog')!;
const field = (label: string) =>
  [...dialog().querySelectorAll<HTMLElement>('.field')].find((f) => f.querySelector('.field-label')?.textContent?.startsWith(label))
    ?.querySelector<HTMLInputElement & HTMLSelectElement>('input, select') ?? null;
const choose = (select: HTMLSelectElement | null, value: string) => {
  select!.value = value;
  return fire(select, new Event('change', { bubbles: true }));
};
const save = () => click(byText(dialog(), 'button', 'Сохранить'));
const edits = () => bridge.calls.filter((c) => c.cmd === 'budget_edit').map((c) => c.args.edit);

beforeEach(() => {
  bridge.calls.splice(0);
  bridge.state.refusal = null;
});
afterEach(unmountAll);

describe('the accounts card', () => {
  it('orders rows by role and offers no pencil on a dollar account', async () => {
    const { root } = await settings();
    const rows = [...root.querySelectorAll('.budget-accounts tbody tr')].map((r) => r.querySelector('td')?.textContent);
    expect(rows).toEqual(['Счёт t-bank 1', 'Счёт alfa 2', 'Счёт sber 3', 'Счёт usd 4']);
    expect(byLabel(root, 'Изменить Счёт usd 4')).toBeNull();
    expect(byLabel(root, 'Изменить Счёт sber 3')).not.toBeNull();
    expect(root.querySelector('.budget-sources .budget-line')?.textContent).toBe('Работодатель · 5 и 20 · изменить');
  });
});

describe('the account dialog', () => {
  it('sends on_demand with no amount and the schedule as it was left', async () => {
    const { root, saved } = await settings();
    await click(byLabel(root, 'Изменить Счёт sber 3'));
    expect(field('Лимит, ₽')?.value).toBe('10000');
    await choose(field('Когда'), 'monthly');
    const day = dialog().querySelector<HTMLInputElement>('[aria-label="Число месяца"]')!;
    expect(day.value).toBe('5');
    await type(day, '15');
    await choose(field('Пополнение'), 'on_demand');
    expect(field('Лимит')).toBeNull();
    expect(field('Сумма')).toBeNull();
    expect(field('Когда')?.disabled).toBe(true);
    await save();
    expect(edits()).toEqual([{ kind: 'account', account: 'sber/schet-3', role: 'expense', mode: 'on_demand', amount: null, payouts: '15' }]);
    expect(saved).toHaveBeenCalledTimes(1);
    expect(document.querySelector('.dialog')).toBeNull();
  });

  it('sends null mode, null amount and every payout for a savings account', async () => {
    const { root } = await settings();
    await click(byLabel(root, 'Изменить Счёт sber 3'));
    await choose(field('Когда'), 'monthly');
    await choose(field('Роль'), 'savings');
    expect(field('Пополнение')).toBeNull();
    await save();
    expect(edits()).toEqual([{ kind: 'account', account: 'sber/schet-3', role: 'savings', mode: null, amount: null, payouts: 'all' }]);
  });

  it('keeps two digits of the day and a refusal in the dialog', async () => {
    const { root, saved } = await settings();
    await click(byLabel(root, 'Изменить Счёт sber 3'));
    await choose(field('Когда'), 'monthly');
    const day = dialog().querySelector<HTMLInputElement>('[aria-label="Число месяца"]')!;
    await type(day, '1a23');
    expect(day.value).toBe('12');
    bridge.state.refusal = 'сумма не может быть отрицательной';
    await type(field('Лимит, ₽')!, '-5');
    await save();
    await settle();
    expect(dialog().querySelector('.dialog-error')?.textContent).toBe('сумма не может быть отрицательной');
    expect(edits()).toEqual([{ kind: 'account', account: 'sber/schet-3', role: 'expense', mode: 'limit', amount: '-5', payouts: '12' }]);
    expect(saved).not.toHaveBeenCalled();
  });

  it('labels the income account\'s amount as its buffer', async () => {
    const { root } = await settings();
    await click(byLabel(root, 'Изменить Счёт t-bank 1'));
    expect(field('Буфер — остаётся на счёте, ₽')?.value).toBe('20000');
    expect(field('Когда')).toBeNull();
  });
});

describe('the items', () => {
  it('opens an item with its kopecks and offers only rouble accounts', async () => {
    const { root } = await settings(distribution({ items: [item] }));
    const cells = [...root.querySelectorAll('.budget-items td')].map((c) => c.textContent);
    expect(cells.slice(0, 5)).toEqual(['Ипотека', '26\u00a0563\u00a0₽', 'к 15 числу', '→ Счёт sber 3', '05.05.2025']);
    await click(byLabel(root, 'Изменить Ипотека'));
    expect(dialog().querySelector('.dialog-title')?.textContent).toBe('Обязательная статья');
    expect(field('Сумма, ₽')?.value).toBe('26562,50');
    expect(field('Название')?.disabled).toBe(true);
    const options = [...field('Куда уходят деньги')!.querySelectorAll('option')].map((o) => o.textContent);
    expect(options).toEqual(['— не указан —', 'Счёт sber 3', 'Счёт t-bank 1', 'Счёт alfa 2']);
    expect(dialog().querySelector<HTMLInputElement>('[aria-label="Число месяца"]')?.value).toBe('15');
  });

  it('shows a failed removal under the card until an edit succeeds', async () => {
    const { root, saved } = await settings(distribution({ items: [item] }));
    bridge.state.refusal = 'база: занято';
    const remove = byText(root, 'button', 'Снять')!;
    await click(remove);
    await click(byText(root, 'button', 'Снять?'));
    await settle();
    expect(root.querySelector('.budget-error')?.textContent).toBe('база: занято');
    expect(saved).not.toHaveBeenCalled();
    bridge.state.refusal = null;
    await click(byText(root, 'button', 'Снять'));
    await click(byText(root, 'button', 'Снять?'));
    await settle();
    expect(root.querySelector('.budget-error')).toBeNull();
    expect(edits()).toEqual([{ kind: 'remove_item', name: 'Ипотека' }, { kind: 'remove_item', name: 'Ипотека' }]);
    expect(saved).toHaveBeenCalledTimes(1);
  });
});
