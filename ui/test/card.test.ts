import { h } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CategoryEntry, RulePreview } from '../src/client/records';
import { CategorySelect, choosableCategories, RuleEffect } from '../src/card';
import { fire, mount, unmountAll } from './dom';

afterEach(unmountAll);

function category(id: number, name: string, kind: string, code: string | null = null): CategoryEntry {
  return { id, name, kind, code, rules: [], operations: 0, manual: 0 };
}

const categories = [
  category(1, 'Зарплата', 'income', 'salary'),
  category(5, 'Возврат', 'refund', 'refund'),
  category(8, 'Прочее', 'spending', 'other'),
  category(10, 'Свой перевод', 'outside', 'own'),
  category(14, 'Супермаркеты', 'spending'),
  category(28, 'Продажа имущества', 'outside'),
  category(40, 'Вклад в другом банке', 'income', 'own'),
];
const names = (list: CategoryEntry[]) => list.map((c) => c.name);

describe('choosableCategories', () => {
  it('offers an outgoing operation spending, refund and outside, every own one and its current one', () => {
    expect(names(choosableCategories(categories, false, null))).toEqual([
      'Возврат', 'Прочее', 'Свой перевод', 'Супермаркеты', 'Продажа имущества', 'Вклад в другом банке',
    ]);
    expect(names(choosableCategories(categories, false, 1))).toContain('Зарплата');
  });

  it('offers an incoming operation income and outside, every own one and its current one', () => {
    expect(names(choosableCategories(categories, true, null))).toEqual([
      'Зарплата', 'Свой перевод', 'Продажа имущества', 'Вклад в другом банке',
    ]);
    expect(names(choosableCategories(categories, true, 14))).toEqual([
      'Зарплата', 'Свой перевод', 'Супермаркеты', 'Продажа имущества', 'Вклад в другом банке',
    ]);
  });
});

// Each option group with its entries, in the list's order.
function layout(select: HTMLSelectElement): Array<string | [string, string[]]> {
  return [...select.children].map((el) =>
    el instanceof HTMLOptGroupElement ? [el.label, [...el.children].map((o) => o.textContent ?? '')] : el.textContent ?? '');
}

describe('CategorySelect', () => {
  it('lists the empty entry, the kinds in order, own transfers apart and the create entry last', async () => {
    const root = await mount(h(CategorySelect, {
      categories, value: null, onChange: () => {}, onCreate: () => {}, emptyLabel: 'Магазин 90',
    }));
    const select = root.querySelector('select')!;
    expect(select.getAttribute('aria-label')).toBe('Категория');
    expect(layout(select)).toEqual([
      'Магазин 90',
      ['Трата', ['Прочее', 'Супермаркеты']],
      ['Доход', ['Зарплата']],
      ['Возврат', ['Возврат']],
      ['Вне итогов', ['Продажа имущества']],
      ['Свой перевод — не трата и не доход', ['Свой перевод', 'Вклад в другом банке']],
      '+ Новая категория…',
    ]);
  });

  it('skips kinds without categories, and the create entry without its action', async () => {
    const root = await mount(h(CategorySelect, { categories: [categories[2]!], value: 8, onChange: () => {} }));
    expect(layout(root.querySelector('select')!)).toEqual([['Трата', ['Прочее']]]);
  });

  it('reports a category by id and none for the empty entry; the create entry keeps the choice', async () => {
    const onChange = vi.fn();
    const onCreate = vi.fn();
    const root = await mount(h(CategorySelect, { categories, value: 14, onChange, onCreate, emptyLabel: '—' }));
    const select = root.querySelector('select')!;
    const pick = async (value: string) => {
      select.value = value;
      await fire(select, new Event('change', { bubbles: true }));
    };
    await pick('8');
    await pick('');
    expect(onChange.mock.calls).toEqual([[8], [null]]);

    select.value = '14';
    await pick('new');
    expect(onCreate).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledTimes(2);
    expect(select.value).toBe('14');
  });
});

function preview(affected: number, changes: number, manual = 0): RulePreview {
  return {
    affected,
    manual,
    changes: Array.from({ length: changes }, (_, i) => ({
      date: `2025-04-0${i + 1}`, account_name: 'Счёт t-bank 1', amount: '-100.00', currency: 'RUB',
      description: `Оплата ${i}`, from: 'Прочее',
    })),
  };
}

describe('RuleEffect', () => {
  const effect = async (p: RulePreview) => {
    const root = await mount(h(RuleEffect, { preview: p, category: 'Супермаркеты', rule: true }));
    return {
      head: root.querySelector('.rule-effect-head')?.textContent,
      lines: root.querySelectorAll('.rule-change:not(.rule-change-more)').length,
      more: root.querySelector('.rule-change-more')?.textContent ?? null,
      manual: root.querySelector('.rule-effect-manual')?.textContent ?? null,
      first: root.querySelector('.rule-change')?.textContent ?? null,
    };
  };

  it('lists the changes it got and counts the rest', async () => {
    const e = await effect(preview(12, 5));
    expect([e.head, e.lines, e.more, e.manual]).toEqual(['Сменит категорию у 12 операций', 5, 'и ещё 7', null]);
    expect(e.first).toBe('01.04.2025Оплата 0 · Счёт t-bank 1Прочее → Супермаркеты\u2212100,00\u00a0₽');
  });

  it('says when nothing changes and what hand-picked categories keep', async () => {
    expect(await effect(preview(0, 0))).toMatchObject({ head: 'Ничего не изменит', lines: 0, more: null, manual: null });
    expect((await effect(preview(1, 1, 2))).manual).toBe(
      'Ещё у 2 операций категория выбрана вручную — правило их не изменит: ручной выбор важнее правила.',
    );
    expect((await effect(preview(1, 1, 1))).head).toBe('Сменит категорию у 1 операции');
  });
});
