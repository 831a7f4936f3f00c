// Which document to order in each supported bank, folded until asked for.
import { useState } from 'preact/hooks';
import { cx } from '../components/cx';
import { Icon } from '../components/icons';
import { useBankCatalogue } from './catalogue';

export function DocumentTable() {
  const banks = useBankCatalogue();
  const [open, setOpen] = useState(false);
  if (!banks) return null;
  return (
    <div class="documents">
      <button type="button" class="documents-head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <Icon name="chevron-down" class={cx('fold-chevron', !open && 'fold-chevron-closed')} />
        Какой документ заказать в вашем банке
      </button>
      {open && (
        <table class="documents-table">
          <tbody>
            {banks.map((b) => (
              <tr key={b.id}>
                <td class="documents-bank">{b.name}</td>
                <td class="documents-name">{b.document}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
