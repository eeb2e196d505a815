<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Displays version information.</source>
        <translation>显示版本信息。</translation>
    </message>
    <message>
        <source>Displays help on commandline options.</source>
        <translation>显示命令行选项的帮助。</translation>
    </message>
    <message>
        <source>Displays help including Qt specific options.</source>
        <translation>显示帮助，包括 Qt 自身的选项。</translation>
    </message>
    <message>
        <source>Unknown option &apos;%1&apos;.</source>
        <translation>未知选项“%1”。</translation>
    </message>
    <message>
        <source>Unknown options: %1.</source>
        <translation>未知选项：%1。</translation>
    </message>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>“%1”之后缺少值。</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>“%1”之后不应有值。</translation>
    </message>
    <message>
        <source>[options]</source>
        <translation>[选项]</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>参数：</translation>
    </message>
</context>
<context>
    <name>sim::ChipOptions</name>
    <message>
        <source>With --emulator: speed of the virtual chip&apos;s clock against real time, %1 to %2 (default 1).</source>
        <translation>与 --emulator 一起：虚拟芯片时钟相对真实时间的速度，%1 到 %2（默认 1）。</translation>
    </message>
    <message>
        <source>Speed of the virtual chip&apos;s clock against real time, %1 to %2 (default 1).</source>
        <translation>虚拟芯片时钟相对真实时间的速度，%1 到 %2（默认 1）。</translation>
    </message>
    <message>
        <source>With --emulator: the virtual chip does not speak aloud.</source>
        <translation>与 --emulator 一起：虚拟芯片不出声。</translation>
    </message>
    <message>
        <source>The virtual chip does not speak aloud.</source>
        <translation>虚拟芯片不出声。</translation>
    </message>
    <message>
        <source>With --emulator: also write each utterance of the virtual chip to DIR as a numbered WAV file.</source>
        <translation>与 --emulator 一起：同时把虚拟芯片的每段语音写入 DIR，作为编号的 WAV 文件。</translation>
    </message>
    <message>
        <source>Also write each utterance of the virtual chip to DIR as a numbered WAV file.</source>
        <translation>同时把虚拟芯片的每段语音写入 DIR，作为编号的 WAV 文件。</translation>
    </message>
    <message>
        <source>With --emulator: the virtual chip&apos;s own line speed; bytes sent at another speed reach it as garbage (default: the speed the console sets).</source>
        <translation>与 --emulator 一起：虚拟芯片自己的线路速度；以别的速度发来的字节到它那里是乱码（默认：控制台设定的速度）。</translation>
    </message>
    <message>
        <source>The virtual chip&apos;s own line speed; bytes sent at another speed reach it as garbage (default: the speed the other end sets).</source>
        <translation>虚拟芯片自己的线路速度；以别的速度发来的字节到它那里是乱码（默认：另一端设定的速度）。</translation>
    </message>
    <message>
        <source>--chip-baud takes a speed from %1 to %2, not &apos;%3&apos;</source>
        <translation>--chip-baud 可取 %1 到 %2 的速度，不能是“%3”</translation>
    </message>
    <message>
        <source>--wav-dir needs a folder</source>
        <translation>--wav-dir 需要一个文件夹</translation>
    </message>
    <message>
        <source>--time-scale takes a number from %1 to %2, not &apos;%3&apos;</source>
        <translation>--time-scale 可取 %1 到 %2 的数，不能是“%3”</translation>
    </message>
</context>
<context>
    <name>tqx-say</name>
    <message>
        <source>TEXT %1 is not valid UTF-8; its bad bytes go out as ?</source>
        <translation>文本 %1 不是有效的 UTF-8，其中的无效字节按 ? 发送</translation>
    </message>
    <message>
        <source>the virtual chip could not start: %1</source>
        <translation>虚拟芯片无法启动：%1</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>to use serial ports, add yourself to the dialout group (sudo usermod -aG dialout $USER) and log in again</source>
        <translation>要使用串口，请把自己加入 dialout 组（sudo usermod -aG dialout $USER）并重新登录</translation>
    </message>
    <message>
        <source>not every WAV file asked for was written whole; the first failure: %1</source>
        <translation>并非每个要求的 WAV 文件都完整写入；第一个失败：%1</translation>
    </message>
    <message>
        <source>line %1 of standard input is not valid %2; its bad bytes go out as ?</source>
        <translation>标准输入第 %1 行不是有效的 %2，其中的无效字节按 ? 发送</translation>
    </message>
    <message>
        <source>standard input</source>
        <translation>标准输入</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 is a folder, not a LOG.txt</source>
        <translation>%1 是文件夹，不是 LOG.txt</translation>
    </message>
    <message>
        <source>%1 has %2 block(s); there is no block %3</source>
        <translation>%1 有 %2 个导出块，没有第 %3 块</translation>
    </message>
    <message>
        <source>block %1 of %2 holds no frame record</source>
        <translation>%2 的第 %1 块没有帧记录</translation>
    </message>
    <message>
        <source>%1 holds no frame record (发出一帧，字节数 …)</source>
        <translation>%1 没有帧记录（发出一帧，字节数 …）</translation>
    </message>
    <message>
        <source>the device went away: %1</source>
        <translation>设备已断开：%1</translation>
    </message>
    <message>
        <source>--paced: record %1 of block %2 (line %3) has no time; frames without one go out as soon as the one before is done</source>
        <translation>--paced：第 %2 块的第 %1 条记录（第 %3 行）没有时间；没有时间的帧在前一帧完成后立即发送</translation>
    </message>
    <message>
        <source>could not write to %1</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>interrupted; the chip was told to stop</source>
        <translation>已中断；已通知芯片停止</translation>
    </message>
    <message>
        <source>interrupted; the chip did not answer the stop frame</source>
        <translation>已中断；芯片没有应答停止帧</translation>
    </message>
    <message>
        <source>Stop speaking (FD 00 01 02).</source>
        <translation>停止播音（FD 00 01 02）。</translation>
    </message>
    <message>
        <source>Pause the speech (FD 00 01 03).</source>
        <translation>暂停播音（FD 00 01 03）。</translation>
    </message>
    <message>
        <source>Resume paused speech (FD 00 01 04).</source>
        <translation>恢复暂停的播音（FD 00 01 04）。</translation>
    </message>
    <message>
        <source>Ask whether the chip is speaking or idle (FD 00 01 21).</source>
        <translation>查询芯片是在播音还是空闲（FD 00 01 21）。</translation>
    </message>
    <message>
        <source>Put the chip into standby (FD 00 01 22).</source>
        <translation>让芯片进入待机（FD 00 01 22）。</translation>
    </message>
    <message>
        <source>Wake the chip up from standby (FD 00 01 FF).</source>
        <translation>把芯片从待机唤醒（FD 00 01 FF）。</translation>
    </message>
    <message>
        <source>Ask for the chip&apos;s software version (FD 00 01 58).</source>
        <translation>查询芯片的软件版本（FD 00 01 58）。</translation>
    </message>
    <message>
        <source>Volume level 0-10 ([v]), sent before the text.</source>
        <translation>音量 0-10（[v]），在文本之前发送。</translation>
    </message>
    <message>
        <source>Speed level 0-10 ([s]), sent before the text.</source>
        <translation>语速 0-10（[s]），在文本之前发送。</translation>
    </message>
    <message>
        <source>Pitch level 0-10 ([t]), sent before the text.</source>
        <translation>语调 0-10（[t]），在文本之前发送。</translation>
    </message>
    <message>
        <source>Serial device of the chip, e.g. /dev/ttyUSB0; a bare NAME is ./NAME if it exists, else /dev/NAME.</source>
        <translation>芯片的串口设备，例如 /dev/ttyUSB0；只写名称 NAME 时，若 ./NAME 存在则用它，否则用 /dev/NAME。</translation>
    </message>
    <message>
        <source>Talk to the virtual chip instead of a real one.</source>
        <translation>与虚拟芯片通信，而不是真实芯片。</translation>
    </message>
    <message>
        <source>Line speed: %1 (default 9600).</source>
        <translation>波特率：%1（默认 9600）。</translation>
    </message>
    <message>
        <source>Encoding of standard input: utf-8 or gbk (default utf-8).</source>
        <translation>标准输入的编码：utf-8 或 gbk（默认 utf-8）。</translation>
    </message>
    <message>
        <source>Encoding of the text in the frames: %1 (default gbk).</source>
        <translation>帧中文本的编码：%1（默认 gbk）。</translation>
    </message>
    <message>
        <source>Send these bytes as they are: hex pairs, each followed by one separator, e.g. &quot;FD 00 01 21&quot;.</source>
        <translation>原样发送这些字节：每个字节两位16进制数，后跟一个分隔符，例如 &quot;FD 00 01 21&quot;。</translation>
    </message>
    <message>
        <source>Store the text in the chip&apos;s cache from segment 0-15 on.</source>
        <translation>从第 0-15 区段起把文本存入芯片缓存。</translation>
    </message>
    <message>
        <source>Speak what the chip&apos;s cache holds, 1-15 times, read in the --encoding.</source>
        <translation>播放芯片缓存中的内容 1-15 次，按 --encoding 的编码读取。</translation>
    </message>
    <message>
        <source>Voice, sent before the text: %1.</source>
        <translation>发音人，在文本之前发送：%1。</translation>
    </message>
    <message>
        <source>Wait until the last frame is accepted, or until it is also spoken (default idle).</source>
        <translation>等到最后一帧被接收，或等到它也播完（默认 idle）。</translation>
    </message>
    <message>
        <source>Seconds to wait for each reply (default 10).</source>
        <translation>每个应答的等待秒数（默认 10）。</translation>
    </message>
    <message>
        <source>Print one JSON object a line, with the time in milliseconds; each reply names the frame it answers, and a summary line ends the run.</source>
        <translation>每行输出一个 JSON 对象，带毫秒时间；每个应答注明它所应答的帧，运行以一行汇总结束。</translation>
    </message>
    <message>
        <source>At the end, print the frames accepted, refused and unanswered, how fast they were accepted and how long the chip spoke, on standard error.</source>
        <translation>结束时在标准错误上输出被接收、被拒绝和无应答的帧数、接收快慢以及芯片播音的时长。</translation>
    </message>
    <message>
        <source>Send the frames of a LOG.txt the console wrote (- for standard input) and compare the chip&apos;s replies with the recorded ones.</source>
        <translation>发送控制台所写 LOG.txt 中的帧（- 表示标准输入），并把芯片的应答与记录的应答比较。</translation>
    </message>
    <message>
        <source>With --replay: only the N-th export block (from 1).</source>
        <translation>与 --replay 一起：只用第 N 个导出块（从 1 起）。</translation>
    </message>
    <message>
        <source>With --replay: milliseconds after a frame&apos;s replies in which any further reply is a difference (default 300).</source>
        <translation>与 --replay 一起：一帧的应答之后的毫秒数，其间再有应答即为差异（默认 300）。</translation>
    </message>
    <message>
        <source>With --replay: send the frames with the gaps of their recorded times.</source>
        <translation>与 --replay 一起：按记录的时间间隔发送各帧。</translation>
    </message>
    <message>
        <source>Make the TQX2740 chip speak a text, or send it a command, from the command line.
With no TEXT, standard input is spoken line by line (also where TEXT is -).</source>
        <translation>在命令行上让 TQX2740 芯片播出文本，或向它发送命令。
没有 TEXT 时逐行播出标准输入（TEXT 为 - 时也是如此）。</translation>
    </message>
    <message>
        <source>Text to speak; - for standard input.</source>
        <translation>要播的文本；- 表示标准输入。</translation>
    </message>
    <message>
        <source>--port and --emulator cannot be used together</source>
        <translation>--port 和 --emulator 不能同时使用</translation>
    </message>
    <message>
        <source>say where the chip is: --port DEVICE or --emulator</source>
        <translation>请指明芯片在哪里：--port DEVICE 或 --emulator</translation>
    </message>
    <message>
        <source>%1 applies to the virtual chip only (--emulator)</source>
        <translation>%1 只适用于虚拟芯片（--emulator）</translation>
    </message>
    <message>
        <source>standard input (-) can be read only once</source>
        <translation>标准输入（-）只能读取一次</translation>
    </message>
    <message>
        <source>%1 takes no text</source>
        <translation>%1 不接受文本</translation>
    </message>
    <message>
        <source>%1 cannot be combined with text, markup or cache options</source>
        <translation>%1 不能与文本、控制标记或缓存选项一起使用</translation>
    </message>
    <message>
        <source>--%1 applies to --replay only</source>
        <translation>--%1 只适用于 --replay</translation>
    </message>
    <message>
        <source>--replay takes no text</source>
        <translation>--replay 不接受文本</translation>
    </message>
    <message>
        <source>--replay sends the file&apos;s frames only: no control, frame, markup or cache options</source>
        <translation>--replay 只发送文件中的帧：不能与控制、帧、控制标记或缓存选项一起使用</translation>
    </message>
    <message>
        <source>--replay waits for the replies the file records, not for --wait</source>
        <translation>--replay 等待文件记录的应答，不使用 --wait</translation>
    </message>
    <message>
        <source>--cache-play takes no text (add --cache-store SEGMENT to store it first)</source>
        <translation>--cache-play 不接受文本（先加 --cache-store SEGMENT 存入）</translation>
    </message>
    <message>
        <source>--port needs a device</source>
        <translation>--port 需要一个设备</translation>
    </message>
    <message>
        <source>--baud takes %1, not &apos;%2&apos;</source>
        <translation>--baud 可取 %1，不能是“%2”</translation>
    </message>
    <message>
        <source>--input-encoding takes utf-8 or gbk, not &apos;%1&apos;</source>
        <translation>--input-encoding 可取 utf-8 或 gbk，不能是“%1”</translation>
    </message>
    <message>
        <source>--encoding takes %1, not &apos;%2&apos;</source>
        <translation>--encoding 可取 %1，不能是“%2”</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be used together</source>
        <translation>%1 和 %2 不能同时使用</translation>
    </message>
    <message>
        <source>%1 and --frame cannot be used together</source>
        <translation>%1 和 --frame 不能同时使用</translation>
    </message>
    <message>
        <source>--frame can be given once</source>
        <translation>--frame 只能给一次</translation>
    </message>
    <message>
        <source>--frame needs at least one byte</source>
        <translation>--frame 至少需要一个字节</translation>
    </message>
    <message>
        <source>--%1 takes a number from %2 to %3, not &apos;%4&apos;</source>
        <translation>--%1 可取 %2 到 %3 的数，不能是“%4”</translation>
    </message>
    <message>
        <source>--%1 takes a level from 0 to %2, not &apos;%3&apos;</source>
        <translation>--%1 可取 0 到 %2 的级别，不能是“%3”</translation>
    </message>
    <message>
        <source>--timeout takes a number of seconds above 0, up to %1, not &apos;%2&apos;</source>
        <translation>--timeout 可取大于 0、不超过 %1 的秒数，不能是“%2”</translation>
    </message>
    <message>
        <source>--replay can be given once</source>
        <translation>--replay 只能给一次</translation>
    </message>
    <message>
        <source>--replay needs a file (- for standard input)</source>
        <translation>--replay 需要一个文件（- 表示标准输入）</translation>
    </message>
    <message>
        <source>--settle takes milliseconds from 0 to %1, not &apos;%2&apos;</source>
        <translation>--settle 可取 0 到 %1 毫秒，不能是“%2”</translation>
    </message>
    <message>
        <source>the text cannot be converted: %1 has no record for one of its characters</source>
        <translation>文本无法转换：%1 中没有其中某个字符的记录</translation>
    </message>
    <message>
        <source>the text needs more cache segments than %1 to %2</source>
        <translation>文本需要的缓存区段超过 %1 到 %2</translation>
    </message>
    <message>
        <source>the chip refused the frame (45  接收失败)</source>
        <translation>芯片拒绝了此帧（45  接收失败）</translation>
    </message>
    <message>
        <source>no answer from the chip within %1</source>
        <translation>芯片在 %1 内没有应答</translation>
    </message>
    <message>
        <source>the chip took the text but did not report idle in time</source>
        <translation>芯片接收了文本，但没有按时报告空闲</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>已中断</translation>
    </message>
    <message>
        <source>Big5 and UTF-16 need %1, which is missing in %2 (use --encoding gbk)</source>
        <translation>Big5 和 UTF-16 需要 %1，%2 中没有这个文件（请使用 --encoding gbk）</translation>
    </message>
    <message>
        <source>Big5 and UTF-16 need %1, which is damaged in %2 (use --encoding gbk)</source>
        <translation>Big5 和 UTF-16 需要 %1，%2 中的这个文件已损坏（请使用 --encoding gbk）</translation>
    </message>
    <message>
        <source>another program is using it</source>
        <translation>另一个程序正在使用它</translation>
    </message>
    <message>
        <source>cannot open %1: tried %2</source>
        <translation>无法打开 %1：试过 %2</translation>
    </message>
    <message>
        <source>%1 is a device, not a LOG.txt</source>
        <translation>%1 是设备，不是 LOG.txt</translation>
    </message>
    <message>
        <source>line %1: block %2, record %3 skipped: %4</source>
        <translation>第 %1 行：已跳过第 %2 块的第 %3 条记录：%4</translation>
    </message>
    <message>
        <source>line %1: block %2, record %3 (%4) was not sent when recorded (%5), skipped</source>
        <translation>第 %1 行：第 %2 块的第 %3 条记录（%4）记录时未发出（%5），已跳过</translation>
    </message>
    <message>
        <source>%1 frame: %2 accepted, %3 refused, %4 unanswered; acceptance median %5 ms, longest %6 ms; spoken %7 s</source>
        <translation>%1 帧：%2 帧被接收，%3 帧被拒绝，%4 帧无应答；接收时间中位数 %5 ms，最长 %6 ms；播音 %7 秒</translation>
    </message>
    <message>
        <source>%1 frames: %2 accepted, %3 refused, %4 unanswered; acceptance median %5 ms, longest %6 ms; spoken %7 s</source>
        <translation>%1 帧：%2 帧被接收，%3 帧被拒绝，%4 帧无应答；接收时间中位数 %5 ms，最长 %6 ms；播音 %7 秒</translation>
    </message>
    <message>
        <source>%1 frame: %2 accepted, %3 refused, %4 unanswered; spoken %5 s</source>
        <translation>%1 帧：%2 帧被接收，%3 帧被拒绝，%4 帧无应答；播音 %5 秒</translation>
    </message>
    <message>
        <source>%1 frames: %2 accepted, %3 refused, %4 unanswered; spoken %5 s</source>
        <translation>%1 帧：%2 帧被接收，%3 帧被拒绝，%4 帧无应答；播音 %5 秒</translation>
    </message>
    <message>
        <source>--frame takes hex bytes such as &quot;FD 00 01 21&quot;, &quot;0xFD 0x00 0x01 0x21&quot; or &quot;FD000121&quot;, not &apos;%1&apos;: character %2 cannot be read</source>
        <translation>--frame 可取16进制字节，如“FD 00 01 21”、“0xFD 0x00 0x01 0x21”或“FD000121”，不能是“%1”：第 %2 个字符无法识别</translation>
    </message>
    <message>
        <source>--voice takes %1, not &apos;%2&apos;</source>
        <translation>--voice 可取 %1，不能是“%2”</translation>
    </message>
    <message>
        <source>--wait takes accepted or idle, not &apos;%1&apos;</source>
        <translation>--wait 可取 accepted 或 idle，不能是“%1”</translation>
    </message>
    <message>
        <source>--block takes a block number from 1, not &apos;%1&apos;</source>
        <translation>--block 可取从 1 起的块号，不能是“%1”</translation>
    </message>
    <message>
        <source>block %1 of %2 holds more than %3 frame records, more than a replay keeps</source>
        <translation>%2 的第 %1 块含有超过 %3 条帧记录，超出回放所能保存的数量</translation>
    </message>
    <message>
        <source>%1 holds more than %2 frame records; replay it one export block at a time with --block</source>
        <translation>%1 含有超过 %2 条帧记录；请用 --block 一次回放一个导出块</translation>
    </message>
    <message>
        <source>block %1 of %2 holds more frame records than the %3 MiB a replay keeps</source>
        <translation>%2 的第 %1 块所含帧记录超出回放所能保存的 %3 MiB</translation>
    </message>
    <message>
        <source>%1 holds more frame records than the %2 MiB a replay keeps; replay it one export block at a time with --block</source>
        <translation>%1 所含帧记录超出回放所能保存的 %2 MiB；请用 --block 一次回放一个导出块</translation>
    </message>
    <message>
        <source>%1 of the %2 frames to send were never sent</source>
        <translation>要发送的 %2 帧中有 %1 帧未发送</translation>
    </message>
    <message>
        <source>Print the frames instead of sending them, one a line in hex or one C array a frame; no device is opened.</source>
        <translation>打印帧而不发送：每行一帧十六进制，或每帧一个C数组；不打开任何设备。</translation>
    </message>
    <message>
        <source>--print-frame sends nothing: no --%1</source>
        <translation>--print-frame 不发送任何内容：不能用 --%1</translation>
    </message>
    <message>
        <source>--print-frame sends nothing: no %1</source>
        <translation>--print-frame 不发送任何内容：不能用 %1</translation>
    </message>
    <message>
        <source>--print-frame takes c or hex, not &apos;%1&apos;</source>
        <translation>--print-frame 可取 c 或 hex，不能是“%1”</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>cannot write %1: %2; the log ends here</source>
        <translation>无法写入 %1：%2；记录到此为止</translation>
    </message>
    <message>
        <source>%1 went away: %2</source>
        <translation>%1 已断开：%2</translation>
    </message>
    <message>
        <source>the chip&apos;s replies were not listened to</source>
        <translation>未监听芯片的应答</translation>
    </message>
    <message>
        <source>%1 bytes skipped in %2 places (%3 cut frames); %4 bytes from the chip were no reply; %5</source>
        <translation>跳过 %1 字节，共 %2 处（%3 个不完整的帧）；芯片发来的 %4 字节不是应答；%5</translation>
    </message>
    <message>
        <source>1 frame</source>
        <translation>1 帧</translation>
    </message>
    <message>
        <source>%1 frames</source>
        <translation>%1 帧</translation>
    </message>
    <message>
        <source>many bytes could not be read as frames or replies: is %1 baud the line&apos;s speed (--baud)?</source>
        <translation>许多字节既不是帧也不是应答：线路的速率是 %1 波特吗（--baud）？</translation>
    </message>
    <message>
        <source>Listen to a board&apos;s link, reading DEVICE (the board&apos;s TX) and writing nothing; until Ctrl+C.</source>
        <translation>监听电路板的连线：读取 DEVICE（电路板的 TX），不写入任何内容；直到 Ctrl+C。</translation>
    </message>
    <message>
        <source>With --listen: also read the chip&apos;s replies from DEVICE (its TX).</source>
        <translation>与 --listen 一起：同时从 DEVICE（芯片的 TX）读取芯片的应答。</translation>
    </message>
    <message>
        <source>With --listen: also append the session to FILE as a LOG.txt block.</source>
        <translation>与 --listen 一起：同时把会话作为 LOG.txt 的一块追加到 FILE。</translation>
    </message>
    <message>
        <source>--%1 applies to --listen only</source>
        <translation>--%1 只能与 --listen 一起使用</translation>
    </message>
    <message>
        <source>--listen sends nothing: no --%1</source>
        <translation>--listen 不发送任何内容：不能用 --%1</translation>
    </message>
    <message>
        <source>--listen sends nothing: no %1</source>
        <translation>--listen 不发送任何内容：不能用 %1</translation>
    </message>
    <message>
        <source>--listen sends nothing: no text or speech attribute</source>
        <translation>--listen 不发送任何内容：不能有文本或语音属性</translation>
    </message>
    <message>
        <source>--%1 takes one path</source>
        <translation>--%1 只接受一个路径</translation>
    </message>
    <message>
        <source>its lock file %1 was left by process %2, which has ended; remove it (sudo rm %1) and try again</source>
        <translation>它的锁文件%1是已结束的进程%2留下的；删除它（sudo rm %1）后再试</translation>
    </message>
    <message>
        <source>%1 frame: %2 accepted, %3 refused, %4 unanswered; in chip time (--time-scale %5) acceptance median %6 ms, longest %7 ms, spoken %8 s; in wall time acceptance median %9 ms, longest %10 ms, spoken %11 s</source>
        <translation>%1 帧：%2 帧被接收，%3 帧被拒绝，%4 帧无应答；芯片时间（--time-scale %5）接收时间中位数 %6 ms，最长 %7 ms，播音 %8 秒；实际时间接收时间中位数 %9 ms，最长 %10 ms，播音 %11 秒</translation>
    </message>
    <message>
        <source>%1 frames: %2 accepted, %3 refused, %4 unanswered; in chip time (--time-scale %5) acceptance median %6 ms, longest %7 ms, spoken %8 s; in wall time acceptance median %9 ms, longest %10 ms, spoken %11 s</source>
        <translation>%1 帧：%2 帧被接收，%3 帧被拒绝，%4 帧无应答；芯片时间（--time-scale %5）接收时间中位数 %6 ms，最长 %7 ms，播音 %8 秒；实际时间接收时间中位数 %9 ms，最长 %10 ms，播音 %11 秒</translation>
    </message>
    <message>
        <source>%1 frame: %2 accepted, %3 refused, %4 unanswered; spoken %5 s in chip time (--time-scale %6), %7 s in wall time</source>
        <translation>%1 帧：%2 帧被接收，%3 帧被拒绝，%4 帧无应答；播音芯片时间 %5 秒（--time-scale %6），实际时间 %7 秒</translation>
    </message>
    <message>
        <source>%1 frames: %2 accepted, %3 refused, %4 unanswered; spoken %5 s in chip time (--time-scale %6), %7 s in wall time</source>
        <translation>%1 帧：%2 帧被接收，%3 帧被拒绝，%4 帧无应答；播音芯片时间 %5 秒（--time-scale %6），实际时间 %7 秒</translation>
    </message>
    <message>
        <source>--frames: %1 cannot be read as a file of frames%2</source>
        <translation>--frames：%1 无法作为帧文件读取%2</translation>
    </message>
    <message>
        <source>&apos;# repeat&apos; takes a number from 0 to %1, not &apos;%2&apos;</source>
        <translation>“# repeat”可取 0 到 %1 的数，不能是“%2”</translation>
    </message>
    <message>
        <source>&apos;# wait&apos; takes milliseconds from 0 to %1, not &apos;%2&apos;</source>
        <translation>“# wait”可取 0 到 %1 毫秒，不能是“%2”</translation>
    </message>
    <message>
        <source>&apos;# encoding&apos; takes gb2312, gbk, big5, utf16le or utf16be, not &apos;%1&apos;</source>
        <translation>“# encoding”可取 gb2312、gbk、big5、utf16le 或 utf16be，不能是“%1”</translation>
    </message>
    <message>
        <source>no frame line follows these settings</source>
        <translation>这些设置之后没有帧行</translation>
    </message>
    <message>
        <source>%1, line %2: %3</source>
        <translation>%1 第 %2 行：%3</translation>
    </message>
    <message>
        <source>--frames: %1 holds no frame</source>
        <translation>--frames：%1 中没有帧</translation>
    </message>
    <message>
        <source>%1, line %2: the text does not fit one frame or cannot be converted</source>
        <translation>%1 第 %2 行：文本超出一帧或无法转换</translation>
    </message>
    <message>
        <source>Send the frames of a file, one hex or text line each, with &apos;# repeat N&apos; and &apos;# wait MS&apos; lines before a frame.</source>
        <translation>发送文件中的帧，每行一个十六进制帧或文本，帧前可加“# repeat N”和“# wait MS”行。</translation>
    </message>
    <message>
        <source>%1 and --frames cannot be used together</source>
        <translation>%1 和 --frames 不能同时使用</translation>
    </message>
    <message>
        <source>--frames can be given once</source>
        <translation>--frames 只能给一次</translation>
    </message>
    <message>
        <source>--frames needs a file</source>
        <translation>--frames 需要一个文件</translation>
    </message>
    <message>
        <source>nothing to say: the text is empty</source>
        <translation>没有要说的内容：文本为空</translation>
    </message>
    <message>
        <source>%1 replies answered no frame of their own</source>
        <translation>%1 个应答不属于任何一帧</translation>
    </message>
    <message>
        <source>%1 replies were not written to %2: it keeps the first %3 of a frame</source>
        <translation>%1 个应答未写入 %2：每帧只记录前 %3 个应答</translation>
    </message>
</context>
</TS>
