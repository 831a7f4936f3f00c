import { afterEach, describe, expect, it } from 'vitest';
import type { SalaryForecast, SelfPayItem, TaxYearReport } from '../src/client/records';
import {
  exemptUse, forecastOutcome, InvestBaseCard, rateDayText, rowAmount, SalaryForecastLine, SelfPayList, TaxRows, taxYears,
} from '../src/tax';
import { mount, unmountAll } from './dom';

afterEach(unmountAll);

const NB = '\u00a0';
// Figures carry no-break spaces: inside numbers, before "₽" and "%", and after "≈".
const text = (s: string) =>
  s.replace(/(\d) (?=\d)/g, `$1${NB}`).replace(/ ₽/g, `${NB}₽`).replace(/ %/g, `${NB}%`).replace(/≈ /g, `≈${NB}`);

function report(over: Partial<TaxYearReport> = {}): TaxYearReport {
  return {
    year: 2025, as_of: '2025-04-30',
    salary_net: '1227110.79', salary_gross: '1410472.00', salary_tax: '183361.00', salary_rate: 13,
    foreign_interest: '0.00', foreign_tax: '0.00', russian_interest: '0.00',
    exempt: '210000.00', interest_base: '0.00', coupons: '0.00', dividends: '0.00', broker_withheld: '0.00',
    interest_tax: '0.00', invest_rate: 13, iis_coupons: '0.00', iis_contributed: '0.00', iis_refund: '0.00',
    self_pay: [], self_pay_total: '0.00', forecast: null, total: '183361.00', notes: [],
    ...over,
  };
}

function forecast(over: Partial<SalaryForecast> = {}): SalaryForecast {
  return {
    sample_month: '2025-04-01', monthly_net: '305892.00', monthly_gross: '351599.00', rate: 13,
    next_rate: 15, threshold: '2400000.00', from_month: '2025-07-01', payout_drop: '7032.00', year_end_gross: '4219188.00',
    ...over,
  };
}

describe('years and the rate day', () => {
  it.each([
    ['2025-05-05', [2025]],
    ['2027-01-15', [2025, 2026, 2027]],
    ['2024-06-01', [2024]],
  ])('today %s offers %j', (today, years) => {
    expect(taxYears(today)).toEqual(years);
  });

  it.each([
    ['2025-12-31', '2026-02-01', 'на конец 2025'],
    ['2026-03-15', '2026-04-01', 'на 15 марта'],
    ['2025-04-30', '2027-01-15', 'на 30 апреля 2025'],
  ])('as of %s with today %s reads "%s"', (asOf, today, expected) => {
    expect(rateDayText(asOf, today)).toBe(expected);
  });
});

describe('row amounts', () => {
  it.each([
    [null, '—'],
    ['0.00', '0 ₽'],
    ['1234.50', '1 234,50 ₽'],
    ['-150.00', '−150,00 ₽'],
  ])('%s shows "%s"', (amount, shown) => {
    expect(rowAmount(amount)).toBe(text(shown));
  });

  it('lays out labels with their hint and note, and marks the total row', async () => {
    const root = await mount(
      <TaxRows rows={[
        { label: 'Один', amount: '1234.50', hint: 'Пояснение.' },
        { label: 'Итог', amount: null, note: 'под меткой', total: true },
      ]} />,
    );
    const rows = [...root.querySelectorAll('tr')];
    expect(rows.map((r) => r.className)).toEqual(['tax-row', 'tax-row tax-row-total']);
    expect(rows[0]!.querySelector('.hint-button')).not.toBeNull();
    expect(rows[1]!.querySelector('.hint-button')).toBeNull();
    expect(rows[1]!.querySelector('.tax-row-note')?.textContent).toBe('под меткой');
    expect([...root.querySelectorAll('.tax-row-amount')].map((c) => c.textContent)).toEqual([text('1 234,50 ₽'), '—']);
  });
});

describe('SelfPayList', () => {
  const item = (what: string, amount: string): SelfPayItem => ({ what, how: 'по декларации 3-НДФЛ', due: '2026-07-15', amount });
  const lines = async (items: SelfPayItem[]) => {
    const root = await mount(<div><SelfPayList items={items} today="2025-05-05" /></div>);
    return {
      all: root.textContent,
      what: [...root.querySelectorAll('.tax-self-pay-what')].map((e) => e.textContent),
      how: [...root.querySelectorAll('.tax-self-pay-how')].map((e) => e.textContent),
    };
  };

  it('says nothing is due when no item is', async () => {
    expect((await lines([])).all).toBe('ничего — налог удерживают работодатель и брокер');
  });

  it('names a single item without its amount', async () => {
    const l = await lines([item('проценты иностранного банка', '1300.00')]);
    expect(l.what).toEqual(['проценты иностранного банка']);
    expect(l.how).toEqual(['по декларации 3-НДФЛ, уплата до 15 июля 2026']);
  });

  it('ends each of several items with its amount in whole roubles', async () => {
    const l = await lines([item('проценты иностранного банка', '1300.40'), item('проценты банков РФ', '2600.50')]);
    expect(l.what).toEqual([text('проценты иностранного банка — 1 300 ₽'), text('проценты банков РФ — 2 601 ₽')]);
    expect(l.how).toHaveLength(2);
  });

  it('keeps the texts as text', async () => {
    const l = await lines([{ what: '<b>x</b>', how: '<i>y</i>', due: '2026-07-15', amount: '1.00' }]);
    expect(l.what).toEqual(['<b>x</b>']);
    expect(l.how).toEqual(['<i>y</i>, уплата до 15 июля 2026']);
  });
});

describe('salary forecast', () => {
  it.each([
    ['at the top step', forecast({ rate: 22, next_rate: null, threshold: null, from_month: null, payout_drop: null }),
      'ставка 22 % — верхняя ступень, до конца года не изменится.'],
    ['with the month of the next step', forecast(),
      'ставка 15 % — с июля, выплата станет меньше на ≈ 7 032 ₽ в месяц.'],
    ['with the month but no drop', forecast({ payout_drop: null }),
      'ставка 15 % — с июля, выплата станет меньше на ≈ 0 ₽ в месяц.'],
    ['below the next step all year', forecast({ from_month: null, payout_drop: null, year_end_gross: '1800000.00' }),
      'до конца года ставка останется 13 %: к 31 декабря начислено ≈ 1 800 000 ₽, 15 % — с 2 400 000 ₽.'],
    ['below it with no threshold', forecast({ from_month: null, payout_drop: null, threshold: null, year_end_gross: '1800000.00' }),
      'до конца года ставка останется 13 %: к 31 декабря начислено ≈ 1 800 000 ₽, 15 % — с 0 ₽.'],
  ])('%s', (_, f, expected) => {
    expect(forecastOutcome(f)).toBe(text(expected));
  });

  it('leads with the sample month in grey, then the monthly gross, and carries its hint', async () => {
    const root = await mount(<SalaryForecastLine forecast={forecast()} />);
    expect(root.querySelector('.tax-forecast-lead')?.textContent).toBe('Если зарплата останется как в апреле');
    expect(root.querySelector('.tax-forecast-text')?.textContent).toBe(text(
      'Если зарплата останется как в апреле (начислено 351 599 ₽ в месяц): ставка 15 % — с июля, выплата станет меньше на ≈ 7 032 ₽ в месяц.',
    ));
    expect(root.querySelector('.hint-button')).not.toBeNull();
  });
});

describe('the tax-free interest bar', () => {
  const bar = async (over: Partial<TaxYearReport>) => {
    const root = await mount(<InvestBaseCard report={report(over)} />);
    const fill = root.querySelector<HTMLElement>('.tax-exempt-fill');
    return {
      root,
      fill,
      percent: root.querySelector('.tax-exempt-percent')?.textContent,
      exempt: [...root.querySelectorAll('tr')].find((r) => r.querySelector('.tax-row-text')?.textContent === 'Не облагается')
        ?.querySelector('.tax-row-amount')?.textContent,
    };
  };

  it('is full and in the warning colour at twice the tax-free amount', async () => {
    const b = await bar({ russian_interest: '420000.00', exempt: '210000.00' });
    expect(b.root.querySelector('.tax-exempt-head')?.firstChild?.textContent).toBe('Проценты против необлагаемой суммы');
    expect(b.percent).toBe(text('100 %'));
    expect(b.fill?.classList.contains('tax-exempt-full')).toBe(true);
    expect(b.fill?.style.width).toBe('100%');
  });

  it('shows the tax-free amount in whole roubles, as the limit it is', async () => {
    const b = await bar({ russian_interest: '420000.00', exempt: '160000.00' });
    expect(b.exempt).toBe(text('160 000 ₽'));
  });

  it('is half full in the accent colour at half of it', async () => {
    const b = await bar({ russian_interest: '105000.00', exempt: '210000.00' });
    expect(b.percent).toBe(text('50 %'));
    expect(b.fill?.classList.contains('tax-exempt-full')).toBe(false);
    expect(b.fill?.style.width).toBe('50%');
  });

  it('is not drawn without a tax-free amount, whose row shows a dash', async () => {
    const b = await bar({ exempt: null, interest_base: null, interest_tax: null });
    expect(b.fill).toBeNull();
    expect(b.root.querySelector('.tax-exempt')).toBeNull();
    expect(b.exempt).toBe('—');
  });

  it.each([
    ['a kopeck short is not full', '209999.99', '210000.00', false, 99],
    ['exactly the amount is full', '210000.00', '210000.00', true, 100],
    ['a zero amount is used up by nothing', '0.00', '0.00', true, 100],
    ['none of it used', '0.00', '210000.00', false, 0],
  ])('%s', (_, interest, exempt, full, percent) => {
    expect(exemptUse({ russian_interest: interest, exempt })).toMatchObject({ full, percent });
  });
});
