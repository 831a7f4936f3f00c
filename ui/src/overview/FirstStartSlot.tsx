// Where a new user starts: the card the overview shows until the books hold an account,
// or while the user is still setting up after the first import.
import type { AccountRow } from '../client/records';
import { Card, CardHeader } from '../components/layout';

export interface FirstStartProps {
  accounts: ReadonlyArray<AccountRow>;
  today: string;
  // Something was imported or added: the overview keeps this panel and reloads the books.
  onChanged: () => void;
  // The user asked for the overview.
  onDone: () => void;
}

export function FirstStartSlot(_: FirstStartProps) {
  return (
    <Card class="first-start">
      <CardHeader title="Начало работы" />
      <div class="overview-body">
        <p class="first-start-lead">Все ваши банки в одном окне — по их выпискам.</p>
      </div>
    </Card>
  );
}
