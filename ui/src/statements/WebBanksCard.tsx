// The banks whose web version the program can read, one row each, from the page's one
// `banks` answer: each row then reloads only its own entry, after its own actions.
import type { BankEntry, Load } from '../client';
import { Card, CardHeader, ErrorBlock } from '../components/layout';
import { Hint } from '../components/tooltip';
import { BankRow } from './BankRow';

export function WebBanksCard({ banks }: { banks: Load<BankEntry[]> }) {
  return (
    <Card class="web-banks">
      <CardHeader
        title={
          <>
            Из веб-версий банков
            <Hint
              title="Как это работает"
              text="Войдите в банк в его окне — дальше окно работает в фоне: выписки дозагружаются с последнего дня в базе по сегодня, новые счета находятся сами. Пароль Корвелин не получает."
            />
          </>
        }
      />
      <ErrorBlock error={banks.error} />
      <div class="web-banks-rows">
        {(banks.data ?? []).map((b) => <BankRow key={b.id} id={b.id} entry={b} />)}
      </div>
    </Card>
  );
}
