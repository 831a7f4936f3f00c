import { afterEach, describe, expect, it } from 'vitest';
import type { AccountRow } from '../src/client';
import { accountStatus, archiveRefusal, NavigationProvider, useNavigation, type Navigation } from '../src/frame';
import { click, mount, unmountAll } from './dom';

afterEach(unmountAll);

const today = '2024-03-10';
const account = (over: Partial<AccountRow>): AccountRow => ({
  id: 'tbank/1', name: 'Текущий', bank: 'tbank', bank_name: 'Т-Банк', archived: false, kind: 'current',
  currency: 'RUB', data_from: '2023-01-01', data_to: '2024-03-01', balance: '1500.00', balance_rub: '1500.00',
  as_of: '2024-03-01', stale: false, has_snapshot: false, statements: [], ...over,
});

describe('accountStatus', () => {
  it.each([
    ['archived, whatever else', { archived: true, balance: null, stale: true }, 'neutral', false, 'В архиве: скрыт, но считается в капитале'],
    ['no balance', { balance: null, stale: true }, 'critical', true, 'Остатка нет — в выписках его нет, введите текущий'],
    ['stale', { stale: true, as_of: '2024-02-01' }, 'warning', false, 'Остаток на 1 февраля — выписки старше двух недель'],
    ['stale without a balance day: the data end', { stale: true, as_of: null, data_to: '2023-12-31' }, 'warning', false,
      'Остаток на 31 декабря 2023 — выписки старше двух недель'],
    ['today', { as_of: today }, 'good', false, 'Остаток на сегодня'],
    ['earlier', { as_of: '2024-03-09' }, 'good', false, 'Остаток на 9 марта'],
  ])('%s', (_, over, tone, hollow, label) => {
    expect(accountStatus(account(over), today)).toEqual({ tone, hollow, label });
  });
});

describe('archiveRefusal', () => {
  it.each([
    [undefined, null],
    [account({ archived: true, balance: '5.00' }), null],
    [account({ balance: '0.00' }), null],
    [account({ balance: null }),
      'В архив убирается только пустой счёт. Остаток этого счёта неизвестен — введите остаток 0 на день закрытия, затем архивируйте.'],
    [account({ balance: '-12.50' }),
      'В архив убирается только пустой счёт, а на нём сейчас \u221212,50\u00a0₽. Переведите остаток на другой счёт — когда в выписке будет ноль, счёт можно убрать.'],
  ])('%#', (a, text) => {
    expect(archiveRefusal(a)).toBe(text);
  });
});

describe('navigation', () => {
  it('counts every visit, also to the same route', async () => {
    let nav!: Navigation;
    function Probe() {
      nav = useNavigation();
      return <button onClick={() => nav.navigate({ page: 'feed', filter: { group: 'spending' } })}>go</button>;
    }
    const root = await mount(<NavigationProvider><Probe /></NavigationProvider>);
    expect(nav.route).toEqual({ page: 'overview' });
    expect(nav.visit).toBe(0);
    await click(root.querySelector('button'));
    await click(root.querySelector('button'));
    expect(nav.route).toEqual({ page: 'feed', filter: { group: 'spending' } });
    expect(nav.visit).toBe(2);
  });

  it('fails outside its provider', async () => {
    function Lost() {
      useNavigation();
      return null;
    }
    await expect(mount(<Lost />)).rejects.toThrow('NavigationProvider не подключён');
  });
});
