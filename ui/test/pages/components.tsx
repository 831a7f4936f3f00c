// A test-only page for the browser tests: shared components mounted in a main area whose
// width a test sets. Built into dist-test/, never into the shipped bundle.
import { render } from 'preact';
import { useState } from 'preact/hooks';
import '../../src/theme/theme.css';
import { Badge, Button, Dialog, Hint, Input, PanelRow, SidePanel } from '../../src/components';

function SidePanelFixture() {
  const [open, setOpen] = useState(true);
  return (
    <div id="area" class="area" style={{ width: '700px', height: '480px', display: 'flex', border: '1px solid var(--line)' }}>
      <div style={{ flex: 1, padding: '16px' }}>
        <Button id="reopen" onClick={() => setOpen(true)}>Подробности</Button>
        <div style={{ marginTop: '120px' }}>
          Остаток <Hint title="Остаток" text="На 1 мая: 12 500,00 ₽" />
        </div>
        <DialogFixture />
      </div>
      {open && (
        <SidePanel
          badge={<Badge>Операция</Badge>}
          onClose={() => setOpen(false)}
          header={<Input id="note" aria-label="Заметка" placeholder="Заметка" />}
        >
          <PanelRow label="Счёт">40817810000000000001</PanelRow>
          <PanelRow label="Сумма">1 234,50 ₽</PanelRow>
        </SidePanel>
      )}
    </div>
  );
}

function DialogFixture() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button onClick={() => setOpen(true)}>Новый договор</Button>
      <Dialog open={open} onOpenChange={setOpen} title="Новый договор" description="Счёт для выписки">
        <Input aria-label="Номер" disabled />
        <Input aria-label="Название" />
        <Button variant="primary">Сохранить</Button>
      </Dialog>
    </>
  );
}

const root = document.getElementById('root');
if (root) render(<SidePanelFixture />, root);
