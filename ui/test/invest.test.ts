import { h } from 'preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BooksProvider } from '../src/client';
import type { BondSummary, IisAccountRow, InvestResult, InvestView, IssuerRisk } from '../src/client/records';
import { NavigationProvider } from '../src/frame';
import {
  accountTitle, BondSummaryCard, BrokerLinkCard, exemptFigure, FuturePaymentsCard, IisBlock, InvestScreen, monthAxisLabel,
  largestRisk, percentText, realYield, refundNote, shownTab, investTabs, totalResult, yearTotal,
} from '../src/invest';
import { click, mount, unmountAll } from './dom';
import { deferred, settle } from './fakeBridge';

const bridge = await vi.hoisted(async () => {
  const { fakeBridge } = await import('./fakeBridge');
  const state = { invest: (): unknown => null, sync: (): Promise<unknown> => Promise.resolve('') };
  const b = fakeBridge((cmd) => {
    if (cmd === 'overview') return Promise.resolve({ today: '2025-05-05', accounts: [] });
    if (cmd === 'invest') return Promise.resolve(state.invest());
    if (cmd === 'invest_sync') return state.sync();
    if (cmd === 'invest_token') return Promise.resolve(null);
    return Promise.reject(new Error(`не ждали ${cmd}`));
  });
  window.__KORVELIN_BRIDGE__ = b;
  return Object.assign(b, { state });
});

const NB = '\u00a0';
const text = (s: string) => s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`).replace(/ %/g, `${NB}%`);

function result(over: Partial<InvestResult> = {}): InvestResult {
  return {
    label: 'Брокерский', invested: '10000.00', withdrawn: '0.00', value: '9000.00', coupons: '30.00', dividends: '0.00',
    taxes: '0.00', fees: '-1.00', price: '-1029.00', total: '-1000.00', total_pct: -10, xirr: -2.5,
    since: '2021-03-11', day: '2025-05-05', ...over,
  };
}

function summary(over: Partial<BondSummary> = {}): BondSummary {
  return {
    bonds_value: '100000.00', ytm: 18.4, inflation: 8.2, key_rate: 21, macro_month: '2025-04',
    coupons_year: '15000.00', coupons_year_net: '13050.00', potential: '30000.00', potential_net: '26100.00',
    horizon: '2027-06-01', estimated: false, ...over,
  };
}

function view(over: Partial<InvestView> = {}, analytics: Partial<InvestView['analytics']> = {}): InvestView {
  return {
    connected: true, token_place: 'хранилище секретов системы', token_unknown: null, as_of: '2025-05-05',
    accounts: [{ name: 'Брокерский', kind: 'брокерский', value: '9000.00', currency: 'RUB', day: '2025-05-05', synced: null, operations: 6, by_operations: false }],
    positions: [], history: [],
    analytics: {
      summary: summary(), months: [], years: [], iis: [], results: [result()], structure: [], warnings: [], hold: null, risk: [],
      ...analytics,
    },
    ...over,
  };
}

function iis(over: Partial<IisAccountRow> = {}): IisAccountRow {
  return {
    account: 'ИИС', opened: '2024-02-01', year: 2025, contributed: '100000.00', base: '400000.00', left: '300000.00',
    refund: '13000.00', refund_more: '39000.00', gross: '1410472.00', exempt_from: '2029-01-01', term: 5, full_term: null,
    ...over,
  };
}

const screen = () => h(NavigationProvider, null, h(BooksProvider, null, h(InvestScreen, null)));

beforeEach(() => {
  bridge.calls.splice(0);
  sessionStorage.clear();
});
afterEach(unmountAll);

describe('figures of the screen', () => {
  it.each([
    [null, 1, '—'],
    [undefined, 1, '—'],
    [9.427, 1, '9,4 %'],
    [-3.64, 1, '−3,6 %'],
    [-0.04, 1, '0,0 %'],
    [21, 2, '21,00 %'],
  ])('percentText(%s, %i) is %s', (value, places, shown) => {
    expect(percentText(value, places)).toBe(text(shown));
  });

  it('takes inflation out of the yield, and says so when the central bank has none', async () => {
    expect(percentText(realYield(18.4, 8.2))).toBe(text('9,4 %'));
    expect(realYield(18.4, null)).toBeNull();
    expect(realYield(null, 8.2)).toBeNull();
    const root = await mount(h(BondSummaryCard, { summary: summary({ inflation: null }), asOf: '2025-05-05' }));
    const notes = [...root.querySelectorAll('.key-figure-note')].map((n) => n.textContent);
    expect(notes[1]).toBe('нет данных об инфляции ЦБ');
    unmountAll();
    const real = await mount(h(BondSummaryCard, { summary: summary(), asOf: '2025-05-05' }));
    expect(real.querySelectorAll('.key-figure-note')[1]?.textContent).toBe(text('реальная 9,4 % · инфляция 8,20 %'));
    expect(real.querySelector('.invest-key-rate')?.textContent).toBe(text('Ключевая ставка ЦБ 21,00 % (апрель 2025)'));
  });

  it.each([
    ['Брокерский счёт', 'брокерский', 'Брокерский счёт'],
    ['ИИС', 'ИИС-3', 'ИИС-3'],
    ['Мой', 'брокерский', 'Мой · брокерский'],
    ['Копилка', '', 'Копилка'],
    [' иис ', 'ИИС', ' иис '],
  ])('accountTitle(%s, %s) is %s', (name, kind, title) => {
    expect(accountTitle(name, kind)).toBe(title);
  });

  it('labels the first bar and each January with the year', () => {
    const months = ['2025-11', '2025-12', '2026-01', '2026-02'];
    expect(months.map((m, i) => monthAxisLabel(m, i))).toEqual(['ноя 25', 'дек', 'янв 26', 'фев']);
  });

  it('adds a year of payments in kopecks', async () => {
    expect(yearTotal({ month: '2026', coupons: '0.10', principal: '0.20' })).toBe('0.30');
    const years = [{ month: '2026', coupons: '1234.10', principal: '0.00' }, { month: '2027', coupons: '0.10', principal: '1000.20' }];
    const root = await mount(h(FuturePaymentsCard, { months: [], years }));
    const rows = [...root.querySelectorAll('.invest-years tbody tr')].map((r) => [...r.querySelectorAll('td')].map((c) => c.textContent));
    expect(rows).toEqual([
      ['2026', text('1 234 ₽'), '—', text('1 234 ₽')],
      ['2027', text('0 ₽'), text('1 000 ₽'), text('1 000 ₽')],
    ]);
  });
});

describe('the largest risk', () => {
  const issuer = (name: string, atRisk: string, state = false): IssuerRisk => ({
    issuer: name, state, value: '0.00', share: 10, at_risk: atRisk, to_come: '0.00', rating: '', risk: '',
  });

  it('passes over the state, however large, and keeps the first of equals', () => {
    const risk = [issuer('ОФЗ', '900000.00', true), issuer('Альфа', '1000.10'), issuer('Бета', '1000.10'), issuer('Гамма', '999.99')];
    expect(largestRisk(risk)?.issuer).toBe('Альфа');
    expect(largestRisk([issuer('ОФЗ', '1.00', true)])).toBeNull();
  });
});

describe('tabs and the total tile', () => {
  it('reduces the tabs to those with something to show', () => {
    const all = view(
      { positions: [{} as InvestView['positions'][number]], history: [] },
      { iis: [iis()], risk: [{ issuer: 'X', state: false, value: '1.00', share: 1, at_risk: '1.00', to_come: '1.00', rating: '', risk: '' }] },
    );
    expect(investTabs(all).map((t) => t.value)).toEqual(['bonds', 'result', 'iis', 'risks', 'positions']);
    const bare = view({ history: [] }, { summary: null, results: [] });
    expect(investTabs(bare)).toEqual([]);
    expect(shownTab([], 'bonds')).toBeNull();
    // One day of history is no chart, so no tab of its own.
    const day = { day: '2025-05-05', value: '1.00', cash: '1.00', securities: '0.00', invested: '1.00' };
    expect(investTabs(view({ history: [day] }, { summary: null, results: [] }))).toEqual([]);
    expect(investTabs(view({ history: [day, day] }, { summary: null, results: [] })).map((t) => t.value)).toEqual(['result']);
  });

  it('takes the "Всего" row, or the only one', () => {
    const all = result({ label: 'Всего' });
    expect(totalResult([result(), all, result({ label: 'ИИС' })])).toBe(all);
    expect(totalResult([result(), result({ label: 'ИИС' })])).toBeNull();
    expect(totalResult([])).toBeNull();
  });

  it('shows the first tab for a stored one it lacks, leaving the store alone, and totals a lone account', async () => {
    sessionStorage.setItem('korvelin.invest.tab', 'iis');
    bridge.state.invest = () => view();
    const root = await mount(screen());
    await settle();
    const tabs = [...root.querySelectorAll('[role="tab"]')];
    expect(tabs.map((t) => t.textContent)).toEqual(['Облигации', 'Результат']);
    expect(tabs[0]?.getAttribute('aria-selected')).toBe('true');
    expect(sessionStorage.getItem('korvelin.invest.tab')).toBe('iis');

    const total = root.querySelector('.invest-tile-total');
    expect(total?.querySelector('.key-figure-label')?.textContent).toBe('Итог с 11.03.2021');
    expect(total?.querySelector('.key-figure-value')?.textContent).toBe(text('−1 000 ₽'));
    expect(total?.querySelector('.key-figure-note')?.textContent).toBe(text('−10,0 % · −2,5 % годовых · на 05.05.2025'));
    expect(bridge.calls.filter((c) => c.cmd === 'invest')).toHaveLength(1);
  });
});

describe('the individual investment account', () => {
  const today = '2025-05-05';

  it.each([
    ['0.50', 'лимит года выбран'],
    ['0.99', 'лимит года выбран'],
    ['1.00', text('внесите ещё 1 ₽ — вернётся +39 000 ₽')],
    ['300000.00', text('внесите ещё 300 000 ₽ — вернётся +39 000 ₽')],
  ])('left %s reads %s', (left, note) => {
    expect(refundNote(iis({ left }))).toBe(note);
  });

  it.each([
    ['2029-01-01', 'с 01.01.2029', 'через 3,7 г. · срок 5 лет'],
    ['2025-05-05', 'с 05.05.2025', 'через 0,0 г. · срок 5 лет'],
    ['2024-01-01', 'с 01.01.2024', 'через 0,0 г. · срок 5 лет'],
    [null, '—', 'старый ИИС — другие правила'],
  ])('tax-free from %s', (exempt, value, note) => {
    expect(exemptFigure(iis({ exempt_from: exempt }), today)).toEqual({ value, note });
  });

  it('draws the year and an older account without a term', async () => {
    const root = await mount(h(IisBlock, { row: iis({ exempt_from: null, term: null, left: '0.50' }), today }));
    expect(root.querySelector('.card-title')?.textContent).toBe('ИИС-3 · открыт 01.02.2024');
    const figures = [...root.querySelectorAll('.key-figure')].map((f) => [
      f.querySelector('.key-figure-label')?.textContent, f.querySelector('.key-figure-value')?.textContent,
      f.querySelector('.key-figure-note')?.textContent,
    ]);
    expect(figures).toEqual([
      ['Внесено за 2025', text('100 000 ₽'), text('лимит вычета 400 000 ₽')],
      ['Возврат НДФЛ за год', text('13 000 ₽'), 'лимит года выбран'],
      ['Доход без налога', '—', 'старый ИИС — другие правила'],
    ]);
    expect((root.querySelector('.invest-iis-fill') as HTMLElement).style.width).toBe('25.00%');
    expect(root.querySelector('.invest-iis-early')?.textContent).toBe('Закрыть раньше срока — вычеты вернуть, доход облагается');
  });
});

describe('the broker link card', () => {
  const buttons = (root: HTMLElement) => [...root.querySelectorAll('button:not(.hint-button)')] as HTMLButtonElement[];

  it('holds every button while a load runs and hands its summary on', async () => {
    const answer = deferred<unknown>();
    bridge.state.sync = () => answer.promise;
    const changes: Array<string | undefined> = [];
    const root = await mount(h(BrokerLinkCard, { connected: true, tokenPlace: 'хранилище секретов системы', onChange: (r?: string) => changes.push(r) }));
    await click(buttons(root).find((b) => b.textContent === 'Обновить'));
    expect(buttons(root).map((b) => [b.textContent, b.disabled])).toEqual([['Отключить', true], ['Загружаю…', true]]);
    answer.resolve('счетов 2, новых операций 0, позиций 2, облигаций 1');
    await settle();
    expect(changes).toEqual(['счетов 2, новых операций 0, позиций 2, облигаций 1']);
    expect(buttons(root).every((b) => !b.disabled)).toBe(true);
  });

  it('says why the secret store cannot be read and offers neither linking nor loading', async () => {
    const root = await mount(h(BrokerLinkCard, {
      connected: false, tokenPlace: 'хранилище секретов системы',
      unavailable: 'хранилище секретов недоступно: нет сеансовой шины', onChange: () => undefined,
    }));
    expect(root.querySelector('[role="alert"]')!.textContent).toBe('хранилище секретов недоступно: нет сеансовой шины');
    expect(buttons(root).map((b) => [b.textContent, b.disabled])).toEqual([['Подключить', true], ['Обновить', true]]);
    expect(root.querySelector('input')).toBeNull();
    expect(root.textContent).not.toMatch(/[A-Za-z]/);
  });

  it('reloads with nothing when the token was stored and the load failed, keeping the message', async () => {
    bridge.state.sync = () => Promise.reject('Т-Инвестиции недоступны: нет сети');
    const changes: Array<string | undefined> = [];
    const root = await mount(h(BrokerLinkCard, { connected: false, tokenPlace: 'хранилище секретов системы', onChange: (r?: string) => changes.push(r) }));
    const input = root.querySelector('input') as HTMLInputElement;
    input.value = ' t.Ab3-Cd4_Ef5.Gh6Ij7 ';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await settle();
    root.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    await settle();
    expect(bridge.calls.map((c) => [c.cmd, c.args])).toEqual([['invest_token', { token: 't.Ab3-Cd4_Ef5.Gh6Ij7' }], ['invest_sync', {}]]);
    expect(input.value).toBe('');
    expect(changes).toEqual([undefined]);
    expect(root.querySelector('.broker-link-error')?.textContent).toBe('Т-Инвестиции недоступны: нет сети');
  });
});
