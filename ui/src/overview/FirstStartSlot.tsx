// Where a new user starts: the card the overview shows until the books hold an account,
// or while the user is still setting up after the first import.
import { Card, CardHeader } from '../components/layout';
import type { FirstStartProps } from '../firststart/FirstStart';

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
