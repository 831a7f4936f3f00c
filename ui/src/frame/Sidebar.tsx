// The left column: sections, accounts, folding and width.
import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { useWindowWidth } from '../components/hooks';
import { Icon } from '../components/icons';
import { ResizeHandle } from '../components/ResizeHandle';
import { useRovingList } from '../components/rovingList';
import { useStoredFlag, useStoredWidth, type WidthBounds } from '../components/stored';
import { Tooltip } from '../components/tooltip';
import { cx } from '../components/cx';
import { AccountList } from './AccountList';
import { useNavigation } from '../navigation/navigation';
import { PrivacyToggle } from './PrivacyToggle';
import { sidebarPages } from './pages';
import { SidebarItem } from './SidebarItem';
import { windowDrag } from './windowDrag';

export const sidebarBounds: WidthBounds = { initial: 264, min: 200, max: 480 };
export const foldedWidth = 56;
// The main area keeps at least this much beside the unfolded sidebar.
const mainMin = 836;

export interface SidebarFold {
  folded: boolean;
  toggle: () => void;
}

export function useSidebarFold(storedWidth: number): SidebarFold {
  const windowWidth = useWindowWidth();
  const [stored, setStored] = useStoredFlag('sidebar-folded');
  const [openForNow, setOpenForNow] = useState(false);
  const narrow = windowWidth - storedWidth < mainMin;
  // Widening forgets the temporary choice, so the next narrowing folds again.
  useEffect(() => {
    if (!narrow) setOpenForNow(false);
  }, [narrow]);
  if (narrow) return { folded: !openForNow, toggle: () => setOpenForNow(!openForNow) };
  return { folded: stored, toggle: () => setStored(!stored) };
}

export function FoldButton({ folded, onToggle }: { folded: boolean; onToggle: () => void }) {
  const label = folded ? 'Развернуть боковую панель' : 'Свернуть боковую панель';
  return (
    <Tooltip side="right" text={label}>
      <button type="button" class="btn btn-icon" aria-label={label} aria-expanded={!folded} onClick={onToggle}>
        <Icon name={folded ? 'panel-open' : 'panel-close'} size={16} />
      </button>
    </Tooltip>
  );
}

export function Sidebar({ footer }: { footer?: (compact: boolean) => ComponentChildren }) {
  const [width, setWidth] = useStoredWidth('sidebar', sidebarBounds);
  const { folded, toggle } = useSidebarFold(width);
  const { route, navigate } = useNavigation();
  const sections = useRovingList();
  const controls = (
    <>
      <FoldButton folded={folded} onToggle={toggle} />
      <PrivacyToggle />
    </>
  );
  return (
    <aside
      class={cx('sidebar', folded && 'sidebar-folded')}
      style={{ width: `${folded ? foldedWidth : width}px` }}
      data-folded={folded ? '' : undefined}
    >
      <div class="sidebar-top" {...windowDrag}>
        {!folded && <div class="sidebar-top-controls">{controls}</div>}
      </div>
      <div class="sidebar-scroll">
        {folded && <div class="sidebar-folded-controls">{controls}</div>}
        <nav class="sidebar-sections" aria-label="Разделы" ref={sections}>
          {sidebarPages.map((s) => (
            <SidebarItem
              key={s.page}
              icon={<Icon name={s.icon} size={16} />}
              label={s.label}
              hint={{ title: s.label, text: s.hint }}
              current={route.page === s.page}
              compact={folded}
              onClick={() => navigate({ page: s.page })}
            />
          ))}
        </nav>
        {!folded && <AccountList />}
      </div>
      {footer && <div class="sidebar-footer">{footer(folded)}</div>}
      {!folded && <ResizeHandle edge="right" width={width} bounds={sidebarBounds} onWidth={setWidth} />}
    </aside>
  );
}
