// Hides every figure and private text on screen; the choice outlives the page.
import { useEffect } from 'preact/hooks';
import { useStoredFlag } from '../components/stored';
import { Icon } from '../components/icons';
import { cx } from '../components/cx';

export function PrivacyToggle() {
  const [on, setOn] = useStoredFlag('private');
  // Written back whenever shown or changed, so the stored text is always "1" or "0".
  useEffect(() => {
    setOn(on);
    if (on) document.documentElement.setAttribute('data-private', '');
    else document.documentElement.removeAttribute('data-private');
  }, [on]);
  return (
    <button
      type="button"
      class={cx('btn', 'btn-icon', 'privacy-toggle', on && 'privacy-toggle-on')}
      aria-pressed={on}
      aria-label={on ? 'Показать цифры' : 'Скрыть цифры'}
      title={on ? 'Цифры скрыты — показать' : 'Скрыть цифры на экране'}
      onClick={() => setOn(!on)}
    >
      <Icon name={on ? 'eye-off' : 'eye'} size={16} />
    </button>
  );
}
