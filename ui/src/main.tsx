import { render } from 'preact';
import './theme/theme.css';
import './charts/charts.css';
import './frame/frame.css';
import './version/version.css';
import './oprows/oprows.css';
import './overview/overview.css';
import './analytics/analytics.css';
import './statements/statements.css';
import './card/card.css';
import './naming/naming.css';
import './feed/feed.css';
import './tax/tax.css';
import './account/account.css';
import './directory/directory.css';
import { App } from './app/App';

const root = document.getElementById('root');
if (root) render(<App />, root);
