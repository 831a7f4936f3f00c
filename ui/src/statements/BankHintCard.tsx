// What to do for the bank another screen sent the user here for.
import type { BankEntry, Load } from '../client';
import { Card } from '../components/layout';
import { Icon } from '../components/icons';
import { useBankCatalogue } from './catalogue';

// `banks` is the page's one answer, which its bank rows read too.
export function BankHintCard({ bank, banks }: { bank: string; banks: Load<BankEntry[]> }) {
  const catalogue = useBankCatalogue();
  if (!catalogue || (banks.data === undefined && !banks.error)) return null;
  const entry = catalogue.find((b) => b.id === bank);
  if (!entry) return null;
  const served = (banks.data ?? []).some((b) => b.id === bank);
  return (
    <Card class="bank-hint">
      <Icon name="info" class="bank-hint-icon" />
      <p class="bank-hint-text">
        <b>{`Выписка счёта в ${entry.name}.`}</b>
        {' '}
        {served
          ? 'Войдите в банк ниже: выписки ваших счетов загрузятся, а новые счета найдутся сами.'
          : `Закажите в банке — ${entry.document} — за нужные дни и перетащите PDF ниже. Если счёта ещё нет, Корвелин предложит его завести.`}
      </p>
    </Card>
  );
}
