// A T-Bank-like CSV stored on the small world, then taken back from Выписки through
// «Удалить выписку»: the confirmation names the account, the period and the count, the
// keyboard reaches and leaves it as the other confirmations, the list loses the line, the
// file waits in the inbox again, and the notice's «Отменить» brings the statement back.
import { describe, expect, it } from 'vitest';
import { tbankCsv, type BankRow } from './bankFiles';
import { saveScreenshots, settled, sharedWorld } from './screens';
import {
  accountNamed, adoptAsNew, chooseFiles, csvFile, mappingDialog, openStatements, previewSettled, statementsOf, typeInto,
} from './tableFiles';

const world = sharedWorld('small');

const rows: BankRow[] = [
  { at: '10.04.2025 12:00', kopecks: -50_000, description: 'Кафе' },
  { at: '12.04.2025 09:30', kopecks: 200_000, description: 'Перевод от Анны' },
];

describe('«Удалить выписку»', () => {
  it('takes a bank file\'s statement back to the inbox, and «Отменить» brings it back', async () => {
    const w = await openStatements(await world.copy());
    await chooseFiles(w, [csvFile('tbank.csv', tbankCsv(rows))]);
    const mapping = mappingDialog(w.page);
    await mapping.waitFor();
    await previewSettled(w);
    await typeInto(w.page, 'Номер счёта (в файле его нет)', '40817810500000005555');
    await typeInto(w.page, 'Как называется банк', 'Т-Банк CSV');
    await typeInto(w.page, 'Название разметки', 'Т-Банк, выгрузка');
    await previewSettled(w);
    await mapping.getByRole('button', { name: 'Сохранить разметку и загрузить' }).click();
    await mapping.waitFor({ state: 'detached' });
    await adoptAsNew(w.page, 'Т-Банк выгрузка');
    await settled(w.backend);
    const account = await accountNamed(w.backend, 'Т-Банк выгрузка');
    const stored = await statementsOf(w.backend, account.id);
    expect(stored).toHaveLength(1);

    // Only a bank file's statement offers it: the nine banks' statements of the world do not.
    const recent = w.page.locator('.recent-row', { hasText: 'Т-Банк выгрузка' });
    const remove = recent.getByRole('button', { name: 'Удалить выписку' });
    await remove.waitFor();
    expect(await w.page.getByRole('button', { name: 'Удалить выписку' }).count()).toBe(1);

    // Opened and left by the keyboard: Escape keeps the statement and gives the focus back.
    await remove.focus();
    await w.page.keyboard.press('Enter');
    const confirm = w.page.getByRole('dialog', { name: 'Удалить выписку?' });
    await confirm.waitFor();
    await expect.poll(() => confirm.locator('.statement-delete-text').textContent()).toContain('2 операции');
    expect(await confirm.locator('.statement-delete-text').textContent()).toBe(
      'Т-Банк выгрузка, 10.04.2025 — 12.04.2025, 2 операции. Операции выписки удалятся, а её файл вернётся во входящие: '
      + 'его можно загрузить снова с другой разметкой.');
    expect(await confirm.getByRole('button', { name: 'Оставить' }).evaluate((e) => e === document.activeElement)).toBe(true);
    await w.page.keyboard.press('Escape');
    await confirm.waitFor({ state: 'detached' });
    expect(await remove.evaluate((e) => e === document.activeElement)).toBe(true);
    expect(await statementsOf(w.backend, account.id)).toEqual(stored);

    // Confirmed by the keyboard: the line goes, the notice names the file waiting in the inbox.
    await w.page.keyboard.press('Enter');
    await confirm.waitFor();
    await w.page.mouse.move(1200, 10);
    await saveScreenshots(w.page, 'statement-delete-confirm');
    await w.page.keyboard.press('Tab');
    expect(await confirm.getByRole('button', { name: 'Удалить' }).evaluate((e) => e === document.activeElement)).toBe(true);
    await w.page.keyboard.press('Enter');
    await confirm.waitFor({ state: 'detached' });
    const notice = w.page.locator('.notice');
    await notice.waitFor();
    expect(await notice.locator('.notice-main').textContent()).toBe('Выписка удалена');
    const detail = (await notice.locator('.notice-detail').textContent()) ?? '';
    expect(detail).toMatch(/^файл .+\.csv снова во входящих$/u);
    await expect.poll(() => recent.count()).toBe(0);
    expect(await statementsOf(w.backend, account.id)).toEqual([]);
    await saveScreenshots(w.page, 'statement-delete-notice');

    // Undone: the statement and its line are back, nothing waits in the inbox.
    await notice.getByRole('button', { name: /Отменить/u }).click();
    await w.page.locator('.notice-main', { hasText: 'Отменено' }).waitFor();
    await recent.waitFor();
    expect(await statementsOf(w.backend, account.id)).toEqual(stored);

    // Deleted again, the waiting file is adopted back into its account as any file in the inbox.
    await remove.click();
    await confirm.getByRole('button', { name: 'Удалить' }).click();
    await confirm.waitFor({ state: 'detached' });
    await expect.poll(() => recent.count()).toBe(0);
    const inbox = (await w.page.locator('.notice-detail').textContent())!.replace(/^файл (.+) снова во входящих$/u, '$1');
    const adopted = await w.backend.invoke('adopt_pdf', { inbox, folder: account.id, name: '' });
    expect((adopted as { ok: { ok: boolean } }).ok.ok).toBe(true);
  });
});
