-- Drives `vornelia --lsp` through Neovim's own LSP client, headless: diagnostics from
-- the checker, completion, hover, go-to-definition, and diagnostics following an edit.
-- Run by tests/scripts/lsp_neovim.sh with VORNELIA (the executable), PROGRAM and WIDE
-- (copies of tests/lsp/sample.vorn and tests/lsp/wide.vorn) in the environment. Exits through :cq on the first failure.

local failures = {}
local function check(ok, what)
  if not ok then table.insert(failures, what) end
end

vim.cmd("edit " .. vim.fn.fnameescape(os.getenv("PROGRAM")))
local buf = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({
  name = "vornelia",
  cmd = { os.getenv("VORNELIA"), "--lsp" },
  root_dir = vim.fn.fnamemodify(os.getenv("PROGRAM"), ":h"),
})
check(client_id ~= nil, "the client did not start the server")
vim.lsp.buf_attach_client(buf, client_id)

local function line_of(text)
  for i, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    if line == text then return i end
  end
  error("no line " .. text)
end

-- Puts the cursor on `word` in the line that is exactly `text`.
local function cursor_on(text, word)
  local row = line_of(text)
  local col = string.find(text, word, 1, true) - 1
  vim.api.nvim_win_set_cursor(0, { row, col })
end

local function request(method)
  local params = vim.lsp.util.make_position_params()
  local answers = vim.lsp.buf_request_sync(buf, method, params, 10000)
  for _, answer in pairs(answers or {}) do
    if answer.result then return answer.result end
  end
  return nil
end

-- Diagnostics: the checker's warnings, on their lines.
vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 2 end, 50)
local diagnostics = vim.diagnostic.get(buf)
table.sort(diagnostics, function(a, b) return a.lnum < b.lnum end)
check(#diagnostics == 2, "expected 2 diagnostics, got " .. #diagnostics)
if #diagnostics == 2 then
  check(diagnostics[1].lnum == line_of("固数＋1を表示") - 1, "first diagnostic on line " .. diagnostics[1].lnum)
  check(diagnostics[1].message:find("「固数」はどこでも値を与えられていません", 1, true) ~= nil,
    "first diagnostic: " .. diagnostics[1].message)
  check(diagnostics[1].severity == vim.diagnostic.severity.WARN, "severity of the first diagnostic")
  check(diagnostics[2].lnum == line_of("終点へ飛べ") - 1, "second diagnostic on line " .. diagnostics[2].lnum)
  check(diagnostics[2].message:find("終点：というラベルが見つかりません", 1, true) ~= nil,
    "second diagnostic: " .. diagnostics[2].message)
end

-- Completion: dictionary words and the program's own names.
cursor_on("固数＋1を表示", "固数")
local completion = request("textDocument/completion")
local labels = {}
for _, item in ipairs((completion and (completion.items or completion)) or {}) do
  labels[item.label] = item.kind
end
check(labels["表示"] == vim.lsp.protocol.CompletionItemKind.Keyword, "completion lacks the command 表示")
check(labels["文字数"] == vim.lsp.protocol.CompletionItemKind.Function, "completion lacks the function 文字数")
check(labels["挨拶"] ~= nil, "completion lacks the procedure 挨拶")
check(labels["個数"] == vim.lsp.protocol.CompletionItemKind.Variable, "completion lacks the variable 個数")

-- Hover: what the word under the cursor is.
cursor_on("　　「やあ」を表示", "表示")
local hover = request("textDocument/hover")
local shown = hover and hover.contents and (hover.contents.value or hover.contents) or ""
check(type(shown) == "string" and shown:find("命令「表示」", 1, true) ~= nil, "hover on 表示: " .. vim.inspect(shown))
cursor_on("挨拶", "挨拶")
hover = request("textDocument/hover")
shown = hover and hover.contents and hover.contents.value or ""
check(shown:find("手順「挨拶」（2行目）", 1, true) ~= nil, "hover on 挨拶: " .. vim.inspect(shown))

-- Go-to-definition through the client's own command: the cursor jumps.
local function jumps(text, word, target)
  cursor_on(text, word)
  vim.lsp.buf.definition()
  local want = line_of(target)
  local arrived = vim.wait(10000, function() return vim.api.nvim_win_get_cursor(0)[1] == want end, 50)
  check(arrived, "definition of " .. word .. " went to line " .. vim.api.nvim_win_get_cursor(0)[1] ..
    ", expected " .. want)
end
jumps("挨拶", "挨拶", "手順は　挨拶")
jumps("始めへ飛べ", "始め", "始め：")

-- An edit that mends both faults clears the diagnostics.
vim.api.nvim_buf_set_lines(buf, line_of("固数＋1を表示") - 1, line_of("終点へ飛べ"), false,
  { "個数＋1を表示", "始めへ飛べ" })
local cleared = vim.wait(10000, function() return #vim.diagnostic.get(buf) == 0 end, 50)
check(cleared, "diagnostics after the edit: " .. #vim.diagnostic.get(buf))

-- A second document with CR LF line ends, tabs and characters outside the BMP: the
-- client counts positions in UTF-16 units of its lines, and so must the server.
vim.cmd("edit " .. vim.fn.fnameescape(os.getenv("WIDE")))
local wide = vim.api.nvim_get_current_buf()
check(vim.bo[wide].fileformat == "dos", "wide.vorn was not read with CR LF line ends")
vim.lsp.buf_attach_client(wide, client_id)
local function wide_line(text)
  for i, line in ipairs(vim.api.nvim_buf_get_lines(wide, 0, -1, false)) do
    if line == text then return i end
  end
  error("no line " .. text)
end
local function wide_cursor(text, word)
  vim.api.nvim_win_set_cursor(0, { wide_line(text), string.find(text, word, 1, true) - 1 })
end
local function wide_request(method)
  local answers = vim.lsp.buf_request_sync(wide, method, vim.lsp.util.make_position_params(), 10000)
  for _, answer in pairs(answers or {}) do
    if answer.result then return answer.result end
  end
  return nil
end

vim.wait(10000, function() return #vim.diagnostic.get(wide) >= 1 end, 50)
local wide_diagnostics = vim.diagnostic.get(wide)
check(#wide_diagnostics == 1, "wide.vorn: expected 1 diagnostic, got " .. #wide_diagnostics)
if #wide_diagnostics == 1 then
  local d = wide_diagnostics[1]
  check(d.lnum == wide_line("\t無いへ飛べ") - 1, "wide.vorn: diagnostic on line " .. d.lnum)
  check(d.col == 0 and d.end_col == #"\t無いへ飛べ",
    "wide.vorn: diagnostic columns " .. d.col .. ".." .. tostring(d.end_col))
end

wide_cursor("「𠮷𠮷」を表示", "表示")
local wide_hover = wide_request("textDocument/hover")
check(wide_hover and wide_hover.contents.value:find("命令「表示」", 1, true) ~= nil,
  "wide.vorn: hover on 表示: " .. vim.inspect(wide_hover))
check(wide_hover and wide_hover.range.start.character == 7,
  "wide.vorn: hover range of 表示: " .. vim.inspect(wide_hover and wide_hover.range))
wide_cursor("\t𠮷野＝1", "𠮷野")
wide_hover = wide_request("textDocument/hover")
check(wide_hover and wide_hover.contents.value:find("変数「𠮷野」", 1, true) ~= nil,
  "wide.vorn: hover on 𠮷野: " .. vim.inspect(wide_hover))

wide_cursor("\t\t挨拶", "拶")
vim.lsp.buf.definition()
local want = wide_line("手順は　挨拶")
check(vim.wait(10000, function() return vim.api.nvim_win_get_cursor(0)[1] == want end, 50),
  "wide.vorn: definition of 挨拶 went to line " .. vim.api.nvim_win_get_cursor(0)[1])

vim.lsp.stop_client(client_id)
vim.wait(5000, function() return vim.lsp.get_client_by_id(client_id) == nil end, 50)

if #failures > 0 then
  io.stderr:write(table.concat(failures, "\n") .. "\n")
  vim.cmd("cq")
end
io.stdout:write("neovim client: all checks passed\n")
vim.cmd("qa!")
