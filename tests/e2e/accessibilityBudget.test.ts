// axe-core (WCAG 2.0 and 2.1, A and AA) over the small world with a budget and the loopback
// broker: the overview, the distribution's tabs and dialogs, the investments once linked
// with a bond's panel and the dialog that unlinks them, and then the first start on an
// empty folder; in both themes with privacy off and on.
import { describe, expect, it } from 'vitest';
import { dialogsOpened, scan, scanDialog, toSection } from './a11y';
import { budgetEntries } from './budgetWorld';
import { brokerToken as token, sharedBroker } from './fakeBroker';
import { freshFolder, openWorld, settled, sharedWorld } from './screens';

const world = sharedWorld('small', budgetEntries, '2025-04-01');
const broker = sharedBroker();

const section = toSection;

describe('accessibility of the budget world', () => {
  it('finds no violation and no unknown contrast on the budget, the investments and their dialogs', async () => {
    const started = Date.now();
    const w = await openWorld(await world.copy(), { broker: broker() });
    const opened = dialogsOpened();
    const found: string[] = [];
    const dialog = async (file: string, name: string | RegExp, where: string) => {
      const scanned = await scanDialog(w, opened, file, name, where);
      found.push(...scanned.found);
      await w.page.keyboard.press('Escape');
      await scanned.box.waitFor({ state: 'detached' });
    };

    await settled(w.backend);
    found.push(...await scan(w.page, 'Обзор'));

    await section(w, 'Распределение');
    const tabs = await w.page.getByRole('tab').allTextContents();
    for (const name of tabs) {
      await w.page.getByRole('tab', { name, exact: true }).click();
      await settled(w.backend);
      found.push(...await scan(w.page, `Распределение, ${name}`));
    }
    // On «Параметры»: an account's part, and a new item.
    await w.page.getByRole('button', { name: /^Изменить / }).first().click();
    await dialog('distribution/BudgetDialogs.tsx', /^Распределение · /, 'распределение счёта');
    await w.page.getByRole('button', { name: 'Статья', exact: true }).click();
    await dialog('distribution/BudgetDialogs.tsx', 'Новая статья', 'новая статья');

    await section(w, 'Инвестиции');
    found.push(...await scan(w.page, 'Инвестиции, не подключены'));
    await w.page.getByLabel('Токен T-Invest').fill(token);
    await w.page.getByRole('button', { name: 'Подключить', exact: true }).click();
    await w.page.locator('.invest-loaded').waitFor();
    await w.page.mouse.move(1270, 790);
    for (const name of ['Облигации', 'Результат', 'Риски', 'Позиции']) {
      await w.page.getByRole('tab', { name }).click();
      await settled(w.backend);
      found.push(...await scan(w.page, `Инвестиции, ${name}`));
    }
    await w.page.locator('tr[data-row-id="B1"]').click();
    await w.page.locator('.side-panel .bond-panel-name').waitFor();
    await settled(w.backend);
    found.push(...await scan(w.page, 'облигация'));
    await w.page.keyboard.press('Escape');
    await w.page.getByRole('button', { name: 'Отключить' }).click();
    await dialog('invest/BrokerLinkCard.tsx', 'Отключить Т-Инвестиции?', 'отключить');

    expect(found).toEqual([]);
    expect(opened.files()).toEqual(opened.expected('budget'));
    console.log(`axe, мир с бюджетом: ${((Date.now() - started) / 60_000).toFixed(1)} мин`);
  });

  it('finds none on the first start', async () => {
    const w = await openWorld(await freshFolder());
    await w.page.locator('.owner-form').waitFor();
    await settled(w.backend);
    await w.page.mouse.move(1270, 790);
    expect(await scan(w.page, 'начало работы')).toEqual([]);
  });
});
